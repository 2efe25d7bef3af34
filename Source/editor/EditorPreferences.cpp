#include "editor/EditorPreferences.h"

#include "base/ProductInfo.h"
#include "base/Utf8Check.h"
#include "base/XmlNestingCheck.h"

namespace zoro
{
namespace
{
// <ZororevaVevuEditor meters="1" zoom="150"/>: one element, one attribute per preference.
constexpr const char* kRootTag = "ZororevaVevuEditor";
constexpr const char* kMetersAttribute = "meters";
constexpr const char* kZoomAttribute = "zoom";

// Far more than the file ever holds; anything bigger is not ours and is not read.
constexpr juce::int64 kMaximumFileSize = 16 * 1024;

std::unique_ptr<juce::XmlElement> readRoot(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > kMaximumFileSize)
        return {};

    juce::MemoryBlock data;
    if (!file.loadFileAsData(data) || data.isEmpty() ||
        !isWellFormedUtf8(static_cast<const char*>(data.getData()), data.getSize()))
        return {};

    // JUCE's parser recurses per nested element and reads on after damaged text: it only sees text
    // that passes our own checks first.
    const auto text = juce::String::fromUTF8(static_cast<const char*>(data.getData()), (int)data.getSize());
    if (measureXmlNesting(text, 4) < 0)
        return {};

    auto root = juce::XmlDocument::parse(text);
    return root != nullptr && root->hasTagName(kRootTag) ? std::move(root) : nullptr;
}
} // namespace

juce::File getEditorPreferencesFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile(ProductInfo::kName)
        .getChildFile("preferences.xml");
}

EditorPreferences loadEditorPreferences(const juce::File& file)
{
    EditorPreferences preferences;
    const auto root = readRoot(file);
    if (root == nullptr)
        return preferences;

    // Exact spellings only: "1 " or "150%" is not a choice the editor wrote.
    const auto meters = root->getStringAttribute(kMetersAttribute);
    if (meters == "1" || meters == "0")
        preferences.metersShown = meters == "1";

    const auto zoom = root->getStringAttribute(kZoomAttribute);
    for (const auto percent : kZoomPercentages)
        if (zoom == juce::String(percent))
            preferences.zoomPercent = percent;

    return preferences;
}

bool saveEditorPreferences(const EditorPreferences& preferences, const juce::File& file)
{
    if (!file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement root(kRootTag);
    root.setAttribute(kMetersAttribute, preferences.metersShown ? "1" : "0");
    root.setAttribute(kZoomAttribute, preferences.zoomPercent);

    const juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream stream(temporary.getFile());
        if (!stream.openedOk() || !stream.writeText(root.toString(), false, false, "\n"))
            return false;

        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }

    // One rename, no retries: a click on the settings panel must not wait for a file system that said no.
    return temporary.getFile().replaceFileIn(file);
}
} // namespace zoro
