// Side by side in one host: our VST3 and LV2 builds and the stereo LV2 builds of four open-source
// compressors process the same programme at their default settings, in 512-sample blocks and in the
// 64-sample blocks of low-latency tracking (one table each). Each plug-in processes the whole programme
// once per round, the plug-ins taking turns second by second, and the table gives each one's median
// realtime factor (programme seconds per second of one core), nanoseconds per stereo sample and its speed
// as a fraction of the fastest peer's.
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

const char* const kUsage = "usage: zoro-bench-peers --vst3 BUNDLE --lv2 BUNDLE --lv2-uri URI [--seconds S] "
                           "[--rounds N] [--block-sizes N,N...]\n";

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
                                                int blockSize, juce::String& error)
{
    if (!found)
        return nullptr;

    auto instance = host.create(*found, kSampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    // A plug-in with a sidechain input of its own keeps its layout; the extra input stays silent.
    if (!PluginHostHarness::setMainLayout(*instance, juce::AudioChannelSet::stereo()) &&
        (instance->getTotalNumInputChannels() < 2 || instance->getTotalNumOutputChannels() != 2))
    {
        error = "refuses a stereo layout";
        return nullptr;
    }

    instance->prepareToPlay(kSampleRate, blockSize);
    return instance;
}

// Processes blocks [firstBlock, endBlock) of the programme through the plug-in; returns the wall-clock
// seconds. Copying each block in is part of every host's work and the same for every contender; channels
// beyond the stereo pair (a sidechain input) are silent.
double processBlocks(juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& programme,
                     int blockSize, int firstBlock, int endBlock)
{
    const int numChannels =
        std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block(std::max(2, numChannels), blockSize);
    juce::MidiBuffer midi;

    const auto start = std::chrono::steady_clock::now();
    for (int b = firstBlock; b < endBlock; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom(ch, 0, programme, ch, b * blockSize, blockSize);
        for (int ch = 2; ch < block.getNumChannels(); ++ch)
            block.clear(ch, 0, blockSize);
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

// Where each contender comes from.
struct Source
{
    juce::String name;
    juce::String format;
    bool isPeer;
    std::optional<PluginHostHarness::FoundPlugin> found;
    juce::String findError;
};

// One table: every contender freshly loaded and prepared for the block size, timed over the programme.
void runTable(PluginHostHarness::Host& host, const std::vector<Source>& sources,
              const juce::AudioBuffer<float>& programme, int blockSize, int rounds)
{
    std::vector<Contender> contenders;
    juce::StringArray skipped;
    for (const auto& source : sources)
    {
        juce::String error = source.findError;
        auto instance = load(host, source.found, blockSize, error);
        if (instance == nullptr)
            skipped.add(source.name + " (" + source.format + "): " + error);
        else
            contenders.push_back({source.name, source.format, source.isPeer, std::move(instance), {}});
    }

    // Each round takes every contender through the whole programme, one second at a time in turn, so
    // that a slower spell of a shared machine falls on all of them alike.
    const int numBlocks = programme.getNumSamples() / blockSize;
    const int numSamples = numBlocks * blockSize;
    const int blocksPerTurn = (int)(kSampleRate / blockSize) + 1;
    for (int round = 0; round < rounds; ++round)
    {
        for (auto& contender : contenders)
            contender.seconds.push_back(0.0);
        for (int first = 0; first < numBlocks; first += blocksPerTurn)
            for (auto& contender : contenders)
                contender.seconds.back() += processBlocks(*contender.instance, programme, blockSize, first,
                                                          std::min(first + blocksPerTurn, numBlocks));
    }

    const double audioSeconds = numSamples / kSampleRate;
    std::vector<double> factors, peerFactors;
    for (const auto& contender : contenders)
    {
        factors.push_back(audioSeconds / median(contender.seconds));
        if (contender.isPeer)
            peerFactors.push_back(factors.back());
    }
    const double fastestPeer =
        peerFactors.empty() ? 0.0 : *std::max_element(peerFactors.begin(), peerFactors.end());

    std::printf("Peers: %.0f s of 48 kHz stereo drums, bass and noise in %d-sample blocks, default settings, "
                "median of %d rounds interleaved second by second\n",
                audioSeconds, blockSize, rounds);
    std::printf("%-24s %-6s %16s %18s %20s\n", "plug-in", "format", "realtime factor", "ns/stereo sample",
                "x fastest peer");
    const auto printRow = [fastestPeer](const char* name, const char* format, double factor)
    {
        std::printf("%-24s %-6s %16.0f %18.1f %20.2f\n", name, format, factor, 1.0e9 / (factor * kSampleRate),
                    fastestPeer > 0.0 ? factor / fastestPeer : 0.0);
    };
    for (std::size_t i = 0; i < contenders.size(); ++i)
        printRow(contenders[i].name.toRawUTF8(), contenders[i].format.toRawUTF8(), factors[i]);
    if (!peerFactors.empty())
        printRow("median peer", "", median(peerFactors));

    for (const auto& reason : skipped)
        std::printf("skipped: %s\n", reason.toRawUTF8());
    std::printf("\n");
    std::fflush(stdout);

    for (auto& contender : contenders)
        contender.instance->releaseResources();
}

int run(const juce::StringArray& args)
{
    const auto vst3 = optionValue(args, "--vst3");
    const auto lv2 = optionValue(args, "--lv2");
    const auto lv2Uri = optionValue(args, "--lv2-uri");
    const auto programmeSeconds = optionValue(args, "--seconds", "120").getDoubleValue();
    const auto rounds = optionValue(args, "--rounds", "3").getIntValue();
    std::vector<int> blockSizes;
    for (const auto& size :
         juce::StringArray::fromTokens(optionValue(args, "--block-sizes", "512,64"), ",", ""))
        blockSizes.push_back(size.getIntValue());
    const bool blockSizesValid =
        !blockSizes.empty() &&
        std::all_of(blockSizes.begin(), blockSizes.end(), [](int size) { return size >= 1 && size <= 8192; });
    if (vst3.isEmpty() || lv2.isEmpty() || lv2Uri.isEmpty() || programmeSeconds < 1.0 || rounds < 1 ||
        !blockSizesValid)
    {
        std::cerr << kUsage;
        return 2;
    }

    PluginHostHarness::Host host;
    std::vector<Source> sources;

    juce::String error;
    auto ourVst3 = host.findVst3(juce::File(vst3), error);
    sources.push_back({"Zororeva Vevu", "VST3", false, ourVst3, error});
    error.clear();
    auto ourLv2 = host.findLv2(juce::File(lv2).getParentDirectory(), lv2Uri, error);
    sources.push_back({"Zororeva Vevu", "LV2", false, ourLv2, error});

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
        sources.push_back({peer.name, "LV2", true, found, "not installed"});
    }

    const auto programme = zoro::test::makeDrumsBassNoise<juce::AudioBuffer<float>>(
        2, (int)(programmeSeconds * kSampleRate), kSampleRate);
    for (int blockSize : blockSizes)
        runTable(host, sources, programme, blockSize, rounds);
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
