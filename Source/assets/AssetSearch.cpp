/*
 * Turns an asset's candidate paths into one file on disk. Table rows pass through
 * relativeCandidates and are then probed by resolveAssetFileIn under the folders from searchBases,
 * while resolveAssetFile does the same for callers with their own lists. Nothing is remembered
 * between calls, so each one probes the disk again.
 */
#include "assets/AssetLoading.h"
#include "assets/Assets.h"

namespace zoro
{
namespace AssetLoading
{
juce::StringArray relativeCandidates(const Candidates& files)
{
    juce::StringArray candidates;
    // Unused places are null and are dropped: sideWood yields one entry, sideWoodMirrored none.
    for (const auto* file : files)
        if (file != nullptr)
            candidates.add(file);
    return candidates;
}

juce::Array<juce::File> searchBases()
{
    const auto executableFolder =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    return {executableFolder.getSiblingFile("Resources"), juce::File(ZORO_SOURCE_ROOT),
            juce::File::getCurrentWorkingDirectory(), executableFolder};
}

juce::File resolveAssetFileIn(const juce::Array<juce::File>& bases, const juce::StringArray& relative,
                              const juce::StringArray& absolute)
{
    // Candidates form the outer loop, so the first candidate in the last base still wins over the
    // second candidate in the first base.
    for (const auto& candidate : relative)
        for (const auto& base : bases)
        {
            // An empty base (say, an unknown executable location) must not turn the candidate
            // into a path relative to the working directory.
            if (base == juce::File())
                continue;

            const auto file = base.getChildFile(candidate);
            if (file.existsAsFile())
                return file;
        }

    for (const auto& candidate : absolute)
    {
        // juce::File would resolve a relative path against the working directory, so such an entry
        // is skipped.
        if (!juce::File::isAbsolutePath(candidate))
            continue;

        const juce::File file(candidate);
        if (file.existsAsFile())
            return file;
    }

    return {};
}
} // namespace AssetLoading

juce::File resolveAssetFile(std::initializer_list<juce::String> relativeCandidates,
                            std::initializer_list<juce::String> absoluteCandidates)
{
    return AssetLoading::resolveAssetFileIn(
        AssetLoading::searchBases(),
        juce::StringArray(relativeCandidates.begin(), static_cast<int>(relativeCandidates.size())),
        juce::StringArray(absoluteCandidates.begin(), static_cast<int>(absoluteCandidates.size())));
}
} // namespace zoro
