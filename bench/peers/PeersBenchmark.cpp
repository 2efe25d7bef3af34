// Side by side in one host: our VST3 and LV2 builds and the stereo LV2 builds of four open-source
// compressors process the same programme in 512-sample blocks at their default settings. Each plug-in
// processes the whole programme once per round, the plug-ins taking turns second by second, and the
// table gives each one's median realtime factor (programme seconds per second of one core) and nanoseconds
// per stereo sample.
#include "PluginHostHarness.h"
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

const char* const kUsage =
    "usage: zoro-bench-peers --vst3 BUNDLE --lv2 BUNDLE --lv2-uri URI [--seconds S] [--rounds N]\n";

struct Peer
{
    const char* name;
    const char* uri;
};

// The peers' stereo compressors, as Debian installs them (lsp-plugins-lv2, calf-plugins, x42-plugins,
// zam-plugins).
constexpr Peer kPeers[] = {
    {"LSP Compressor Stereo", "http://lsp-plug.in/plugins/lv2/compressor_stereo"},
    {"Calf Compressor", "http://calf.sourceforge.net/plugins/Compressor"},
    {"x42-darc stereo", "http://gareus.org/oss/lv2/darc#stereo"},
    {"ZamCompX2", "urn:zamaudio:ZamCompX2"},
};

struct Contender
{
    juce::String name;
    juce::String format;
    bool isPeer = false;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<double> seconds; // one wall-clock time per round
};

juce::String optionValue(const juce::StringArray& args, const juce::String& option,
                         const juce::String& fallback = {})
{
    const auto index = args.indexOf(option);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

// Creates, lays out as stereo and prepares the plug-in; an empty pointer and the reason when it cannot.
std::unique_ptr<juce::AudioPluginInstance> load(PluginHostHarness::Host& host,
                                                const std::optional<PluginHostHarness::FoundPlugin>& found,
                                                juce::String& error)
{
    if (!found)
        return nullptr;

    auto instance = host.create(*found, kSampleRate, kBlockSize, error);
    if (instance == nullptr)
        return nullptr;

    // A plug-in with a sidechain input of its own keeps its layout; the extra input stays silent.
    if (!PluginHostHarness::setMainLayout(*instance, juce::AudioChannelSet::stereo()) &&
        (instance->getTotalNumInputChannels() < 2 || instance->getTotalNumOutputChannels() != 2))
    {
        error = "refuses a stereo layout";
        return nullptr;
    }

    instance->prepareToPlay(kSampleRate, kBlockSize);
    return instance;
}

// Processes blocks [firstBlock, endBlock) of the programme through the plug-in; returns the wall-clock
// seconds. Copying each block in is part of every host's work and the same for every contender; channels
// beyond the stereo pair (a sidechain input) are silent.
double processBlocks(juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& programme,
                     int firstBlock, int endBlock)
{
    const int numChannels =
        std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block(std::max(2, numChannels), kBlockSize);
    juce::MidiBuffer midi;

    const auto start = std::chrono::steady_clock::now();
    for (int b = firstBlock; b < endBlock; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom(ch, 0, programme, ch, b * kBlockSize, kBlockSize);
        for (int ch = 2; ch < block.getNumChannels(); ++ch)
            block.clear(ch, 0, kBlockSize);
        instance.processBlock(block, midi);
        midi.clear();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

int run(const juce::StringArray& args)
{
    const auto vst3 = optionValue(args, "--vst3");
    const auto lv2 = optionValue(args, "--lv2");
    const auto lv2Uri = optionValue(args, "--lv2-uri");
    const auto programmeSeconds = optionValue(args, "--seconds", "120").getDoubleValue();
    const auto rounds = optionValue(args, "--rounds", "3").getIntValue();
    if (vst3.isEmpty() || lv2.isEmpty() || lv2Uri.isEmpty() || programmeSeconds < 1.0 || rounds < 1)
    {
        std::cerr << kUsage;
        return 2;
    }

    PluginHostHarness::Host host;
    std::vector<Contender> contenders;
    juce::StringArray skipped;

    const auto add = [&](const juce::String& name, const juce::String& format, bool isPeer,
                         const std::optional<PluginHostHarness::FoundPlugin>& found,
                         const juce::String& findError)
    {
        juce::String error = findError;
        auto instance = load(host, found, error);
        if (instance == nullptr)
        {
            skipped.add(name + " (" + format + "): " + error);
            return;
        }
        contenders.push_back({name, format, isPeer, std::move(instance), {}});
    };

    juce::String error;
    auto ourVst3 = host.findVst3(juce::File(vst3), error);
    add("Zororeva Vevu", "VST3", false, ourVst3, error);
    error.clear();
    auto ourLv2 = host.findLv2(juce::File(lv2).getParentDirectory(), lv2Uri, error);
    add("Zororeva Vevu", "LV2", false, ourLv2, error);

    // JUCE's LV2 host has loaded the system folders when it started: the peers are looked up by URI alone.
    juce::AudioPluginFormat* lv2Format = nullptr;
    for (auto* format : host.formats.getFormats())
        if (format->getName() == "LV2")
            lv2Format = format;

    for (const auto& peer : kPeers)
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        if (lv2Format != nullptr)
            lv2Format->findAllTypesForFile(descriptions, peer.uri);
        std::optional<PluginHostHarness::FoundPlugin> found;
        if (!descriptions.isEmpty())
            found = PluginHostHarness::FoundPlugin{*descriptions.getFirst(), "LV2"};
        add(peer.name, "LV2", true, found, "not installed");
    }

    const int numSamples = (int)(programmeSeconds * kSampleRate) / kBlockSize * kBlockSize;
    const auto programme =
        zoro::test::makeDrumsBassNoise<juce::AudioBuffer<float>>(2, numSamples, kSampleRate);

    // Each round takes every contender through the whole programme, one second at a time in turn, so
    // that a slower spell of a shared machine falls on all of them alike.
    const int numBlocks = numSamples / kBlockSize;
    const int blocksPerTurn = (int)(kSampleRate / kBlockSize) + 1;
    for (int round = 0; round < rounds; ++round)
    {
        for (auto& contender : contenders)
            contender.seconds.push_back(0.0);
        for (int first = 0; first < numBlocks; first += blocksPerTurn)
            for (auto& contender : contenders)
                contender.seconds.back() += processBlocks(*contender.instance, programme, first,
                                                          std::min(first + blocksPerTurn, numBlocks));
    }

    const double audioSeconds = numSamples / kSampleRate;
    std::printf("Peers: %.0f s of 48 kHz stereo drums, bass and noise in %d-sample blocks, default settings, "
                "median of %d rounds interleaved second by second\n",
                audioSeconds, kBlockSize, rounds);
    std::printf("%-24s %-6s %16s %18s\n", "plug-in", "format", "realtime factor", "ns/stereo sample");

    std::vector<double> peerFactors;
    for (const auto& contender : contenders)
    {
        const double seconds = median(contender.seconds);
        const double factor = audioSeconds / seconds;
        std::printf("%-24s %-6s %16.0f %18.1f\n", contender.name.toRawUTF8(), contender.format.toRawUTF8(),
                    factor, seconds * 1.0e9 / numSamples);
        if (contender.isPeer)
            peerFactors.push_back(factor);
    }

    if (!peerFactors.empty())
        std::printf("%-24s %-6s %16.0f %18.1f\n", "median peer", "", median(peerFactors),
                    1.0e9 / (median(peerFactors) * kSampleRate));

    for (const auto& reason : skipped)
        std::printf("skipped: %s\n", reason.toRawUTF8());

    for (auto& contender : contenders)
        contender.instance->releaseResources();
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser; // plug-in creation needs a message manager
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    return run(args);
}
