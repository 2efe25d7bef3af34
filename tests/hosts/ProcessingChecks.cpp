/*
 * Drives the plug-in the way hosts do, across sample rates, block sizes, automation, program
 * changes and bypass, and examines what comes out. Each check makes its own instances, collects
 * its failures in one Check and records it under the plug-in's format, so a failure in one does
 * not stop the next. Blocks that go through PluginUnderTest::process also feed the shared
 * real-time tally. reportRealtimeSafety turns that tally into a result of its own, so it has to
 * run after all the processing it should cover.
 */
#include "Checks.h"
#include "HostState.h"

#include "plugin/FactoryPresets.h"

using namespace zoro;

#include <limits>

namespace
{
constexpr double kSampleRates[] = {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0};
// Very small, odd and round decimal sizes stand beside the powers of two, so that code relying on
// a minimum length or on a multiple of some vector width shows itself.
constexpr int kBlockSizes[] = {1, 2, 3, 16, 64, 100, 256, 512, 1000, 2048, 4096, 8192};

// Processes a copy of the programme in blocks of the given size and checks every output block.
void processAndCheck(PluginUnderTest& plugin, juce::AudioProcessor& instance,
                     const juce::AudioBuffer<float>& input, int blockSize, ValidationReport::Check& check,
                     const juce::String& where)
{
    // Processing happens in place, and the copy keeps the caller's programme unchanged. The block
    // below owns no samples: it is a window onto this buffer.
    juce::AudioBuffer<float> audio(input);
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter than the rest: 4000 samples in blocks of 256 make 15 full
        // blocks and one of 160.
        const auto length = juce::jmin(blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                       length);
        plugin.process(instance, block);
        const auto bad = findBadSample(block);
        // Stops at the first bad block, since a NaN in a filter's memory tends to spoil everything
        // after it and would fill the report with repeats.
        if (!check.expect(bad.isEmpty(), where + ": " + bad + " of the block at " + juce::String(start)))
            return;
    }
}

// Makes a fresh instance for each block size, so no state carries over from one size to the next.
// A failed creation records the check at once and leaves out the remaining sizes.
void checkSampleRate(PluginUnderTest& plugin, double sampleRate, ValidationReport& report)
{
    ValidationReport::Check check;
    const auto programme = makeProgramme(2, (int)(sampleRate * 0.5), sampleRate, 1);

    for (const auto blockSize : kBlockSizes)
    {
        juce::String error;
        auto instance = plugin.create(sampleRate, blockSize, error);
        if (!check.expect(instance != nullptr, error))
            return report.record(plugin.format(), "process at " + juce::String(sampleRate / 1000.0) + " kHz",
                                 check);

        // Block size 1 costs a host call per sample: a shorter stretch says as much.
        const auto length =
            blockSize < 16 ? juce::jmin(programme.getNumSamples(), 8192) : programme.getNumSamples();
        juce::AudioBuffer<float> input(2, length);
        for (int channel = 0; channel < 2; ++channel)
            input.copyFrom(channel, 0, programme, channel, 0, length);
        processAndCheck(plugin, *instance, input, blockSize, check, "block size " + juce::String(blockSize));
    }

    check.detail = "block sizes 1 to 8192";
    report.record(plugin.format(), "process at " + juce::String(sampleRate / 1000.0) + " kHz", check);
}

void checkVaryingBlocks(PluginUnderTest& plugin, ValidationReport& report)
{
    ValidationReport::Check check;
    juce::String error;
    constexpr int prepared = 1024;
    auto instance = plugin.create(48000.0, prepared, error);
    if (!check.expect(instance != nullptr, error))
        return report.record(plugin.format(), "blocks of varying size", check);

    auto audio = makeProgramme(2, 96000, 48000.0, 2);
    // The fixed seed gives the same sequence of sizes on each run, so a failure can be repeated.
    juce::Random random(3);
    int blocks = 0;
    // An empty block leaves start where it is but still counts as a block. The loop moves on with
    // the next non-zero size and ends early on the first failure.
    for (int start = 0; start < audio.getNumSamples() && check.passed(); ++blocks)
    {
        // Sizes from 0 (a host flushing parameters) to the prepared size.
        const auto length = juce::jmin(random.nextInt(prepared + 1), audio.getNumSamples() - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, start, length);
        plugin.process(*instance, block);
        check.expect(findBadSample(block).isEmpty(),
                     findBadSample(block) + " in a block of " + juce::String(length));
        start += length;
    }
    check.detail = juce::String(blocks) + " blocks of 0 to 1024 samples";
    report.record(plugin.format(), "blocks of varying size", check);
}

// Prepares one and the same instance again and again, so buffers and coefficients left from the
// previous rate would show in the output. That is why no new instance is made between the changes.
void checkRateChanges(PluginUnderTest& plugin, ValidationReport& report)
{
    ValidationReport::Check check;
    juce::String error;
    auto instance = plugin.create(44100.0, 512, error);
    if (!check.expect(instance != nullptr, error))
        return report.record(plugin.format(), "sample-rate changes", check);

    struct Change
    {
        double rate;
        int blockSize;
        bool releaseFirst;
    };
    // The rate moves both up and down and the block size changes with it. Some steps call
    // prepareToPlay straight after processing, without releaseResources, as some hosts do.
    constexpr Change changes[] = {{96000.0, 256, false},
                                  {8000.0, 64, true},
                                  {384000.0, 4096, false},
                                  {48000.0, 512, true},
                                  {192000.0, 1024, false}};
    for (const auto& change : changes)
    {
        if (change.releaseFirst)
            instance->releaseResources();
        instance->prepareToPlay(change.rate, change.blockSize);
        // The programme is made anew for each rate and lasts 0.3 seconds at that rate, so its
        // length in samples grows with the rate.
        processAndCheck(plugin, *instance, makeProgramme(2, (int)(change.rate * 0.3), change.rate, 4),
                        change.blockSize, check, juce::String(change.rate) + " Hz");
    }
    check.detail = "44.1 > 96 > 8 > 384 > 48 > 192 kHz, with and without releaseResources";
    report.record(plugin.format(), "sample-rate changes", check);
}

// Tests silence twice on the same instance, and the order matters: the exact-zero test needs an
// instance that has heard nothing yet, while the decay test needs one that has just played loud
// material.
void checkSilence(PluginUnderTest& plugin, ValidationReport& report)
{
    ValidationReport::Check check;
    for (const auto rate : {8000.0, 48000.0, 384000.0})
    {
        juce::String error;
        auto instance = plugin.create(rate, 512, error);
        // Leaves the loop but not the function, so the failure is still recorded below.
        if (!check.expect(instance != nullptr, error))
            break;

        juce::AudioBuffer<float> silence(2, (int)rate / 10);
        silence.clear();
        PluginHostHarness::processInBlocks(*instance, silence, 512);
        // Compares with exact zero, so even a tiny offset or added noise from a fresh instance
        // fails.
        check.expect(peakOf(silence, 0, silence.getNumSamples()) == 0.0f,
                     "a fresh instance turns silence into " +
                         juce::String(peakOf(silence, 0, silence.getNumSamples())) + " at " +
                         juce::String(rate) + " Hz");

        // After loud programme, two seconds of silence must have decayed below -120 dBFS.
        auto loud = makeProgramme(2, (int)rate, rate, 5);
        PluginHostHarness::processInBlocks(*instance, loud, 512);
        juce::AudioBuffer<float> tail(2, (int)rate * 2);
        tail.clear();
        PluginHostHarness::processInBlocks(*instance, tail, 512);
        // Only the last tenth of a second is measured, which leaves the rest of the two seconds
        // for the decay. At 48 kHz the tail has 96000 samples and the stretch starts at 91200.
        const auto lastTenth = (int)rate / 10;
        const auto residue = peakOf(tail, tail.getNumSamples() - lastTenth, lastTenth);
        // 1.0e-6 is the linear gain of -120 dB, as 20 times log10 of it is -120.
        check.expect(residue < 1.0e-6f, "silence after programme still at " +
                                            juce::String(juce::Decibels::gainToDecibels(residue), 1) +
                                            " dBFS at " + juce::String(rate) + " Hz");
        // Denormals lie far below the limit above and would pass it, so the tail is searched for
        // them separately.
        check.expect(findBadSample(tail).isEmpty(), findBadSample(tail) + " in the tail");
    }
    check.detail = "exact silence from a fresh instance; below -120 dBFS 2 s after programme";
    report.record(plugin.format(), "silence in, silence out", check);
}

void checkAutomation(PluginUnderTest& plugin, ValidationReport& report)
{
    ValidationReport::Check check;
    juce::String error;
    auto instance = plugin.create(48000.0, 512, error);
    if (!check.expect(instance != nullptr, error))
        return report.record(plugin.format(), "automation inside blocks", check);

    // A host that automates splits its blocks at each change and sets the value in between, on the audio
    // thread; every parameter, the switches included, jumps to random values.
    auto audio = makeProgramme(2, 96000, 48000.0, 6);
    juce::Random random(7);
    int changes = 0;
    for (int start = 0; start < audio.getNumSamples() && check.passed();)
    {
        // At least one sample long, so each change is followed by audio and the loop always
        // advances.
        const auto length = juce::jmin(1 + random.nextInt(512), audio.getNumSamples() - start);
        const auto& spec = kParameters[(size_t)random.nextInt(numParameters)];
        if (auto* parameter = findOwnParameter(*instance, spec))
        {
            // Sets the normalised value directly, between two blocks and on the thread that
            // processes. A parameter that cannot be found is passed over and does not add to the
            // count in the detail.
            parameter->setValue(random.nextFloat());
            ++changes;
        }
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, start, length);
        plugin.process(*instance, block);
        check.expect(findBadSample(block).isEmpty(), findBadSample(block) + " after a change of " + spec.id);
        start += length;
    }
    check.detail = juce::String(changes) + " random changes between sub-blocks";
    report.record(plugin.format(), "automation inside blocks", check);
}

// Runs a few blocks so that a change reaches the processor: with the next processing calls or through the
// host's message thread.
void settle(PluginUnderTest& plugin, juce::AudioPluginInstance& instance, juce::uint32 seed,
            ValidationReport::Check& check, const juce::String& after)
{
    // Alternates processing with message handling, since a change may need either of them, or one
    // after the other, to arrive. The audio is made again each round because processing overwrites
    // it.
    for (int round = 0; round < 3; ++round)
    {
        auto audio = makeProgramme(2, 512, 48000.0, seed);
        plugin.process(instance, audio);
        check.expect(findBadSample(audio).isEmpty(), findBadSample(audio) + " after " + after);
        PluginHostHarness::pumpMessages(20);
    }
}

// Picks a program as a host does; the processor's own saved block then tells whether it holds the preset.
void pickProgram(PluginUnderTest& plugin, juce::AudioPluginInstance& instance, int program,
                 const juce::String& when, ValidationReport::Check& check)
{
    const auto name = instance.getProgramName(program);
    const auto preset = std::find_if(kFactoryPresets.begin(), kFactoryPresets.end(),
                                     [&](const FactoryPreset& p) { return name == p.name; });
    if (!check.expect(preset != kFactoryPresets.end(),
                      "program " + juce::String(program) + " \"" + name + "\""))
        return;

    const auto what = "\"" + name + "\" " + when;
    instance.setCurrentProgram(program);
    settle(plugin, instance, (juce::uint32)program, check, what);

    const auto xml = HostState::readProcessorXml(plugin.format(), PluginHostHarness::getState(instance));
    if (!check.expect(xml != nullptr, "no processor block in the host state"))
        return;
    // The host's program numbers need not be the product's (an LV2 host sorts presets by URI).
    const auto presetIndex = (int)std::distance(kFactoryPresets.begin(), preset);
    // The fallback of -2 cannot equal a position in the preset list, so a block without the
    // attribute fails instead of passing as some preset.
    check.expect(xml->getIntAttribute("factoryPresetIndex", -2) == presetIndex,
                 what + ": the processor holds preset " + xml->getStringAttribute("factoryPresetIndex"));
    for (const auto& [id, value] : preset->values)
    {
        const auto held = HostState::parameterValue(*xml, id);
        // A parameter absent from the block comes back as NaN, which fails this test as a wrong
        // value does.
        check.expect(std::abs(held - value) < 1.0e-3f,
                     what + ": " + id + " is " + juce::String(held) + ", expected " + juce::String(value));
    }
}

void checkNonFiniteParameters(PluginUnderTest& plugin, ValidationReport& report)
{
    ValidationReport::Check check;
    juce::String error;
    auto instance = plugin.create(48000.0, 512, error);
    if (!check.expect(instance != nullptr, error))
        return report.record(plugin.format(), "NaN parameter values", check);

    // A misbehaving host sends NaN for one parameter at a time, for a second each, then a finite value
    // again: the output stays finite throughout.
    auto audio = makeProgramme(2, 48000 * 10, 48000.0, 10);
    int start = 0;
    for (const auto& spec : kParameters)
    {
        auto* parameter = findOwnParameter(*instance, spec);
        if (!check.expect(parameter != nullptr, juce::String("no ") + spec.id))
            continue;
        // Kept so that the parameter gets its own value back after the NaN; the next one is then
        // tested with the others at their former settings.
        const float before = parameter->getValue();
        // NaN comes first and the old value second. The second pass shows whether the output also
        // stays finite once the parameter recovers, when a NaN stored in some smoother or filter
        // would still be heard.
        for (const float value : {std::numeric_limits<float>::quiet_NaN(), before})
        {
            parameter->setValue(value);
            // Each value holds for 24000 samples, half a second at 48 kHz. start runs on through
            // the one programme for all parameters, so each takes about a second of it; a table
            // that outgrows the ten seconds needs a longer programme.
            for (const int end = juce::jmin(start + 24000, audio.getNumSamples()); start < end; start += 512)
            {
                juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, start,
                                               juce::jmin(512, end - start));
                plugin.process(*instance, block);
                check.expect(findBadSample(block).isEmpty(),
                             findBadSample(block) + " with " + spec.id + " at " + juce::String(value));
            }
        }
    }
    check.detail = "each parameter NaN for half a second, then finite again";
    report.record(plugin.format(), "NaN parameter values", check);
}

void checkProgramSwitching(PluginUnderTest& plugin, ValidationReport& report)
{
    ValidationReport::Check check;
    juce::String error;
    auto instance = plugin.create(48000.0, 512, error);
    if (!check.expect(instance != nullptr, error))
        return report.record(plugin.format(), "program switching", check);

    // Every program after the one before, starting from the custom settings of a fresh instance; then the
    // last and the first again after an edit has made the settings custom once more. Custom settings
    // report program 0 to most hosts, so the first program is the one a host could fail to load.
    const auto numPrograms = juce::jmin(instance->getNumPrograms(), kNumFactoryPresets);
    pickProgram(plugin, *instance, 0, "on a fresh instance", check);
    for (int program = 1; program < numPrograms; ++program)
        pickProgram(plugin, *instance, program, "after another program", check);

    // Each round makes an edit first and lets it settle, so that the pick has something to undo. A
    // program change that a host or wrapper swallowed because the number looked unchanged would
    // leave the edited value in place, and the comparison in pickProgram would fail.
    for (const int program : {numPrograms - 1, 0})
    {
        const auto& compress = kParameters[(size_t)compressIndex];
        check.expect(setOwnParameter(*instance, compress, 5.0f), juce::String("no parameter ") + compress.id);
        settle(plugin, *instance, 99, check, "an edit");
        pickProgram(plugin, *instance, program, "again after an edit", check);
    }
    check.detail =
        "each program sets its eight values in the processor, also when picked again after an edit";
    report.record(plugin.format(), "program switching", check);
}

// Demands output equal to the input bit for bit, not merely close. The switches are tested one
// after the other on the same warmed-up instance.
void checkBypass(PluginUnderTest& plugin, ValidationReport& report)
{
    ValidationReport::Check check;
    juce::String error;
    auto instance = plugin.create(48000.0, 512, error);
    if (!check.expect(instance != nullptr, error))
        return report.record(plugin.format(), "bypass bit-exact", check);

    // Warm the chain up with compression going, so that a bypass that merely leaks would show.
    auto warmUp = makeProgramme(2, 48000, 48000.0, 8);
    PluginHostHarness::processInBlocks(*instance, warmUp, 512);

    const auto runBypassed = [&](juce::AudioProcessorParameter* bypassSwitch, const char* which)
    {
        if (!check.expect(bypassSwitch != nullptr, juce::String("no ") + which))
            return;
        // The switch goes on only now, with the chain still holding the warm-up signal. The input
        // below uses another seed than the warm-up, so left-over audio cannot pass for the
        // expected output.
        bypassSwitch->setValueNotifyingHost(1.0f);
        const auto input = makeProgramme(2, 48000, 48000.0, 9);
        auto audio = input;
        // The first call delivers the switch to an LV2 plug-in; from the second on the audio is untouched.
        juce::AudioBuffer<float> first(audio.getArrayOfWritePointers(), 2, 0, 0);
        plugin.process(*instance, first);
        for (int start = 0; start < audio.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, start, 512);
            plugin.process(*instance, block);
        }
        // Compares the whole buffer, so even the first samples after the switch have to be
        // untouched; a fade into bypass would fail.
        check.expect(test::bitIdentical(audio, input), juce::String(which) + " changed the audio");
        // Switched off again so that the second run depends on its own switch alone and not on the
        // one tested before.
        bypassSwitch->setValueNotifyingHost(0.0f);
    };

    runBypassed(findOwnParameter(*instance, kParameters[bypassIndex]), "\"bypass\" parameter");
    // Only VST3 gets the second run, through the bypass parameter the hosted instance itself
    // names.
    if (plugin.isVst3())
        runBypassed(instance->getBypassParameter(), "host bypass");
    check.detail = plugin.isVst3() ? "\"bypass\" parameter and the VST3 host bypass" : "\"bypass\" parameter";
    report.record(plugin.format(), "bypass bit-exact", check);
}
} // namespace

// The sample-rate check records one result for each rate; the others record one each. Their order
// is free as far as the instances go, since none is shared between checks.
void runProcessingChecks(PluginUnderTest& plugin, ValidationReport& report)
{
    for (const auto rate : kSampleRates)
        checkSampleRate(plugin, rate, report);
    checkVaryingBlocks(plugin, report);
    checkRateChanges(plugin, report);
    checkSilence(plugin, report);
    checkAutomation(plugin, report);
    checkNonFiniteParameters(plugin, report);
    checkProgramSwitching(plugin, report);
    checkBypass(plugin, report);
}

// Sorts the call sites of the tally into two groups and fails only for those in the processor.
// Framework sites are still listed in the detail, so they stay visible in a passing report.
void reportRealtimeSafety(PluginUnderTest& plugin, ValidationReport& report)
{
    // A copy taken at this moment: findings added later do not appear in the report.
    const auto violations = plugin.violations();
    ValidationReport::Check check;
    juce::StringArray wrapperSites, processorSites;

    for (int i = 0; i < violations.numSites; ++i)
    {
        const auto& site = violations.sites[i];
        const auto counts = juce::String(site.allocations) + " allocations, " + juce::String(site.frees) +
                            " frees, " + juce::String(site.locks) + " locks in " +
                            describeCallSite(site.address);
        (isFrameworkSite(counts) ? wrapperSites : processorSites).add(counts);
    }
    check.expect(processorSites.isEmpty(), processorSites.joinIntoString("; "));

    check.detail = wrapperSites.isEmpty() ? "no allocation, free or lock in any processing call"
                                          : "none in the processor; in JUCE's wrapper around it: " +
                                                wrapperSites.joinIntoString("; ");
    report.record(plugin.format(), "real-time safety of processBlock", check);
}
