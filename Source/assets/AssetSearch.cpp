#include "assets/AssetLoading.h"
#include "assets/Assets.h"

namespace zoro
{
namespace AssetLoading
{
juce::StringArray relativeCandidates(ImageAsset asset)
{
    switch (asset)
    {
        case ImageAsset::brushedGoldPanel:
            return {"Assets/panel_brushed_gold.png", "../assets/panel_brushed_gold.png",
                    "../zororeva vevu/Assets/panel_brushed_gold.png"};
        case ImageAsset::darkPanel:
            return {"Assets/panel_dark_texture.png", "../assets/panel_dark_texture.png",
                    "../zororeva vevu/Assets/panel_dark_texture.png"};
        case ImageAsset::sideWood:
            return {"Assets/side_wood.png"};
        case ImageAsset::smallMappedKnob:
            return {"Assets/hise_knob_small.png", "../assets/hise_knob_small.png",
                    "../zororeva vevu/Assets/hise_knob_small.png"};
        case ImageAsset::bigMappedKnob:
            return {"Assets/hise_knob_big.png", "../zuvor-aredizoz-adev/Assets/hise_knob_big.png",
                    "../assets/hise_knob_big.png", "../zororeva vevu/Assets/hise_knob_big.png"};
        case ImageAsset::moogishKnob:
            return {"Assets/moogish_knob.knob"};
        case ImageAsset::redDotIndicator:
            return {"Assets/Red_Dot_Indicator.knob", "../assets/Red_Dot_Indicator.knob",
                    "../zuvor-aredizoz-adev/Assets/Red_Dot_Indicator.knob",
                    "../zororeva vevu/Assets/Red_Dot_Indicator.knob"};
        case ImageAsset::dualLed:
            return {"Assets/Dual_LED.knob", "../assets/Dual_LED.knob",
                    "../zuvor-aredizoz-adev/Assets/Dual_LED.knob", "../zororeva vevu/Assets/Dual_LED.knob"};
        case ImageAsset::powerBypass:
            return {"Assets/power_bypass.knob", "../assets/power_bypass.knob",
                    "../zororeva vevu/Assets/power_bypass.knob"};
    }
    return {};
}

juce::StringArray relativeCandidates(VectorAsset asset)
{
    switch (asset)
    {
        case VectorAsset::productLogo:
            return {"Assets/zororeva_vevu.svg", "../assets/zororeva_vevu.svg",
                    "../zororeva vevu/Assets/zororeva_vevu.svg"};
        case VectorAsset::brandMark:
            return {"Assets/brand_mark.svg", "../assets/brand_mark.svg",
                    "../zororeva vevu/Assets/brand_mark.svg"};
        case VectorAsset::settingsIcon:
            return {"Assets/settings.svg"};
    }
    return {};
}

juce::StringArray relativeCandidates(FontAsset asset)
{
    switch (asset)
    {
        case FontAsset::bodyMono:
            return {"Assets/fonts/BodyMono.otf"};
        case FontAsset::logoDisplay:
            return {"Assets/fonts/LogoDisplay.ttf"};
    }
    return {};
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
