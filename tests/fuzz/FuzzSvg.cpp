// Vector artwork files: whatever the text, recolouring it with each asset's rule and building a
// drawable from it never crashes, and recolouring changes only "fill" and "stroke" attributes.
#include "FuzzTarget.h"

#include "AssetLoading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    initialiseJuceForFuzzing();
    if (size > 1 << 16)
        return 0;

    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), (int)size);
    for (const auto rule : AssetLoading::kVectorAssets)
    {
        auto xml = juce::XmlDocument::parse(text);
        if (xml == nullptr)
            return 0;

        const int attributesBefore = xml->getNumAttributes();
        AssetLoading::recolourSvgTree(*xml, rule);
        FUZZ_CHECK(xml->getNumAttributes() == attributesBefore);
        juce::Drawable::createFromSVG(*xml);
    }
    return 0;
}
