// zororeva-vevu-render: runs audio files through the real processor, offline, for batch work and for
// checking the engine. See helpText() for the command line.
#include "AudioInput.h"
#include "CommandLine.h"
#include "OutputFile.h"
#include "ProcessorSetup.h"
#include "Render.h"
#include "StopSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <limits>
#include <unistd.h>

namespace
{
enum ExitCode : int
{
    exitSuccess = 0,
    exitRenderFailed = 1,
    exitBadArguments = 2,
    exitInterrupted = 130
};

// Audio longer than this gets a progress bar when stderr is a terminal.
constexpr double kProgressBarMinimumSeconds = 30.0;

int fail(ExitCode code, const juce::String& message)
{
    std::fprintf(stderr, "zororeva-vevu-render: %s\n", message.toRawUTF8());
    return code;
}

juce::String channelsText(int numChannels)
{
    return numChannels == 1 ? "mono" : "stereo";
}

juce::String speedText(double audioSeconds, double seconds)
{
    if (audioSeconds <= 0.0 || seconds <= 0.0)
        return "n/a";
    return juce::String(audioSeconds / seconds, 1) + "x realtime";
}

int render(juce::AudioProcessor& processor, const RenderOptions& options)
{
    auto presetIndex = -1;
    if (options.preset.isNotEmpty())
    {
        presetIndex = findPreset(processor, options.preset);
        if (presetIndex < 0)
            return fail(exitBadArguments, unknownPresetMessage(processor, options.preset));
    }

    if (isSameFile(options.input, options.output))
        return fail(exitBadArguments, "INPUT and OUTPUT are the same file ('" +
                                          options.output.getFullPathName() +
                                          "'); write the result to a new file");

    auto opened = openAudioInput(options.input);
    if (opened.input == nullptr)
        return fail(exitRenderFailed, "INPUT '" + options.input.getFullPathName() + "' " + opened.error);

    auto& input = *opened.input;
    const auto numChannels = input.getNumChannels();
    const auto sampleRate = input.getSampleRate();
    OutputFile output(options.output);
    if (const auto created = output.open(sampleRate, numChannels); created.failed())
        return fail(exitRenderFailed, created.getErrorMessage());

    if (const auto prepared = prepareProcessor(processor, presetIndex, options.settings, numChannels,
                                               sampleRate, options.blockSize);
        prepared.failed())
        return fail(exitRenderFailed, prepared.getErrorMessage());

    const auto promisedSeconds = (double)input.getPromisedLength() / sampleRate;
    const bool showProgress =
        !options.quiet && isatty(STDERR_FILENO) && promisedSeconds > kProgressBarMinimumSeconds;

    const auto rendered = renderAudio(processor, input, options.input, output, options.blockSize,
                                      showProgress, StopSignals::stopRequested());
    if (rendered.outcome == RenderResult::Outcome::interrupted)
        return fail(exitInterrupted, "interrupted; OUTPUT was left as it was");
    if (rendered.outcome == RenderResult::Outcome::failed)
        return fail(exitRenderFailed, rendered.error);

    if (const auto committed = output.commit(); committed.failed())
        return fail(exitRenderFailed, committed.getErrorMessage());

    const auto audioSeconds = (double)rendered.numFrames / sampleRate;
    if (!options.quiet)
        std::fprintf(stderr, "Rendered %.2f s of %s audio at %g Hz in %.3f s: %s (processor alone: %s)\n",
                     audioSeconds, channelsText(numChannels).toRawUTF8(), sampleRate, rendered.totalSeconds,
                     speedText(audioSeconds, rendered.totalSeconds).toRawUTF8(),
                     speedText(audioSeconds, rendered.processorSeconds).toRawUTF8());
    return exitSuccess;
}

// The command line's bytes are UTF-8, as the system's file names are.
ParsedCommandLine parseArguments(int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
    {
        if (!juce::CharPointer_UTF8::isValidString(argv[i], std::numeric_limits<int>::max()))
        {
            ParsedCommandLine invalid;
            invalid.error = "argument " + juce::String(i) +
                            " is not valid UTF-8 text; rename the file it names, or give it another way";
            return invalid;
        }
        arguments.add(juce::String::fromUTF8(argv[i]));
    }
    return parseCommandLine(arguments, juce::File::getCurrentWorkingDirectory());
}
} // namespace

int main(int argc, char* argv[])
{
    StopSignals::install();
    const auto parsed = parseArguments(argc, argv);
    if (parsed.error.isNotEmpty())
        return fail(exitBadArguments, parsed.error);

    const auto& options = parsed.options;
    if (options.mode == RenderOptions::Mode::help)
    {
        std::fputs(helpText().toRawUTF8(), stdout);
        return exitSuccess;
    }

    // The processor runs message-thread timers, which need a message manager; it goes before the manager.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());

    if (options.mode == RenderOptions::Mode::listPresets)
    {
        for (const auto& line : presetListing(*processor))
            std::printf("%s\n", line.toRawUTF8());
        return exitSuccess;
    }

    return render(*processor, options);
}
