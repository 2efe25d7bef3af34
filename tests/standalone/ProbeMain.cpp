// The standalone end-to-end test's own tools: a test signal, a JACK client that plays it through the app and
// records what comes back, a level comparison of that recording with a reference render, and access to the
// processor state in the app's settings file.
#include "AudioFiles.h"
#include "JackTake.h"
#include "LevelComparison.h"
#include "StandaloneSettings.h"
#include "TestSignals.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr const char* kUsage =
    "usage: zoro-standalone-probe make-signal OUTPUT [--seconds S]\n"
    "       zoro-standalone-probe take INPUT OUTPUT [--client NAME] [--tail S]\n"
    "       zoro-standalone-probe compare RECORDING REFERENCE [--tolerance-db DB]\n"
    "       zoro-standalone-probe state-get SETTINGS ID\n"
    "       zoro-standalone-probe state-set SETTINGS ID=VALUE\n"
    "exit status: 0 done or levels match, 1 levels differ, 2 error, 3 take with missed JACK cycles\n";

// Exit statuses for the caller; the usage text above spells them out, so the two must change
// together.
constexpr int kLevelsDiffer = 1;
constexpr int kError = 2;
constexpr int kXruns = 3;

// Takes the argument right after the option's first occurrence, or the fallback when the option is
// absent or comes last. The value stays text and each caller converts it: "--seconds abc" converts
// to 0, which makeSignal turns down.
juce::String optionValue(const juce::StringArray& args, const juce::String& option,
                         const juce::String& fallback)
{
    const auto index = args.indexOf(option);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

// An absolute path comes through unchanged; a relative one is resolved against the working
// directory, since juce::File itself expects absolute paths.
juce::File argumentFile(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// Returns the error status so that a command can report and leave in one statement.
int fail(const juce::String& message)
{
    std::cerr << "zoro-standalone-probe: " << message << std::endl;
    return kError;
}

int makeSignal(const juce::StringArray& args)
{
    const auto seconds = optionValue(args, "--seconds", "3").getDoubleValue();
    if (seconds <= 0.0 || seconds > 60.0)
        return fail("--seconds must be above 0 and at most 60");

    AudioFile signal;
    signal.sampleRate = 48000.0;
    signal.audio = zoro::test::makeLevelSections<juce::AudioBuffer<float>>((int)(seconds * signal.sampleRate),
                                                                           signal.sampleRate);
    return writeAudioFile(argumentFile(args[1]), signal) ? 0 : fail("cannot write " + args[1]);
}

// Reads INPUT, hands it to playAndRecord and writes the result to OUTPUT. Missed cycles don't stop
// the write: the file is there even when the status is 3.
int take(const juce::StringArray& args)
{
    juce::String error;
    const auto input = readAudioFile(argumentFile(args[1]), error);
    if (error.isNotEmpty())
        return fail(error);

    const auto tail = optionValue(args, "--tail", "0.5").getDoubleValue();
    // A 144000-sample input at 48 kHz lasts 3 s, so with the default tail the last argument below
    // comes to 13.5.
    const auto seconds = input.audio.getNumSamples() / input.sampleRate;
    const auto result =
        playAndRecord(input, optionValue(args, "--client", "Zororeva Vevu"), tail, seconds + tail + 10.0);
    if (result.error.isNotEmpty())
        return fail(result.error);
    if (!writeAudioFile(argumentFile(args[2]), result.recording))
        return fail("cannot write " + args[2]);

    std::cout << "recorded " << result.recording.audio.getNumSamples() << " samples, " << result.xruns
              << " missed JACK cycles" << std::endl;
    return result.xruns == 0 ? 0 : kXruns;
}

int compare(const juce::StringArray& args)
{
    juce::String error;
    const auto recording = readAudioFile(argumentFile(args[1]), error);
    const auto reference = readAudioFile(argumentFile(args[2]), error);
    if (error.isNotEmpty())
        return fail(error);
    // Samples are paired by index, so two different rates would pair different moments in time.
    if (recording.sampleRate != reference.sampleRate)
        return fail("the files have different sample rates");

    const auto tolerance = optionValue(args, "--tolerance-db", "0.5").getFloatValue();
    // Default settings: lags up to 4096 samples, windows of 2400. The "50 ms" printed below is
    // 2400 samples at 48 kHz and has to follow any change there.
    const auto result = compareLevels(recording.audio, reference.audio, {});
    if (result.windowsCompared == 0)
        return fail("nothing to compare: different channel counts, or the recording is too short");

    // Judged by the worst window rather than the mean: one window 0.6 dB off fails a 0.5 dB
    // tolerance however well the rest match.
    const auto matches = result.largestDeviationDb <= tolerance;
    std::cout << (matches ? "levels match" : "levels differ") << ": lag " << result.lag << " samples, "
              << result.windowsCompared << " windows of 50 ms, largest deviation "
              << result.largestDeviationDb << " dB (tolerance " << tolerance << " dB), mean "
              << result.meanDeviationDb << " dB, largest sample difference " << result.largestSampleDifference
              << std::endl;
    return matches ? 0 : kLevelsDiffer;
}

// Prints just the value on standard output, with errors going to standard error, so a script can
// capture the result.
int stateGet(const juce::StringArray& args)
{
    juce::String error;
    const auto value = StandaloneSettings::readParameter(argumentFile(args[1]), args[2], error);
    if (!value)
        return fail(error);
    std::cout << *value << std::endl;
    return 0;
}

int stateSet(const juce::StringArray& args)
{
    const auto id = args[2].upToFirstOccurrenceOf("=", false, false);
    const auto text = args[2].fromFirstOccurrenceOf("=", false, false);
    // "gain=-3.5" splits into "gain" and "-3.5". The check looks at characters only, so an
    // exponent such as 1e3 is refused.
    if (id.isEmpty() || text.isEmpty() || !text.containsOnly("0123456789.-"))
        return fail("expected ID=VALUE, got " + args[2]);

    juce::String error;
    return StandaloneSettings::writeParameter(argumentFile(args[1]), id, text.getFloatValue(), error)
               ? 0
               : fail(error);
}
} // namespace

int main(int argc, char** argv)
{
    // The settings file is a PropertiesFile, which posts change messages.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Drops the program name. Reading args[0] of an empty array gives an empty string, so a bare
    // call falls through to the usage text.
    const juce::StringArray args(argv + 1, argc - 1);
    const auto command = args[0];

    if (command == "make-signal" && args.size() >= 2)
        return makeSignal(args);
    if (command == "take" && args.size() >= 3)
        return take(args);
    if (command == "compare" && args.size() >= 3)
        return compare(args);
    // The state commands take no options, hence the exact count; the commands above leave room for
    // theirs.
    if (command == "state-get" && args.size() == 3)
        return stateGet(args);
    if (command == "state-set" && args.size() == 3)
        return stateSet(args);

    std::cerr << kUsage;
    return kError;
}
