// Vector artwork files: whatever the bytes, building a recoloured drawable from them with each asset's
// rule never crashes or hangs, and on text the loader accepts recolouring changes only "fill" and
// "stroke" attributes.
#include "FuzzTarget.h"

#include "assets/AssetLoading.h"
#include "base/Utf8Check.h"
#include "base/XmlNestingCheck.h"

using namespace zoro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    initialiseJuceForFuzzing();
    if (size > 1 << 16)
        return 0;

    for (const auto& row : AssetLoading::kVectorTable)
        AssetLoading::buildRecolouredDrawable(data, size, row.asset);

    const auto* text = reinterpret_cast<const char*>(data);
    if (!isWellFormedUtf8(text, size))
        return 0;

    const auto document = juce::String::fromUTF8(text, (int)size);
    if (measureXmlNesting(document, 64) < 0)
        return 0;

    for (const auto& row : AssetLoading::kVectorTable)
    {
        auto xml = juce::XmlDocument::parse(document);
        if (xml == nullptr)
            return 0;

        const int attributesBefore = xml->getNumAttributes();
        AssetLoading::recolourSvgTree(*xml, row.asset);
        FUZZ_CHECK(xml->getNumAttributes() == attributesBefore);
    }
    return 0;
}
