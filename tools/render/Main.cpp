// zororeva-vevu-render: runs audio files through the real processor, offline, for batch work and for
// checking the engine. See helpText() for the command line.
#include "AudioFiles.h"
#include "CommandLine.h"
#include "ProcessorSetup.h"
#include "Render.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <csignal>
#include <cstdio>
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

std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int)
{
    stopRequested.store(true);
}

// Ctrl-C or a kill ends the render at the next block, so the temporary file is removed and OUTPUT is
// left as it was. A second signal ends the program at once.
void installStopHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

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

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto input = openInputFile(options.input, formats);
    if (input.reader == nullptr)
        return fail(exitRenderFailed, input.error);

    auto& reader = *input.reader;
    const auto numChannels = (int)reader.numChannels;
    installStopHandlers();
    OutputFile output(options.output);
    if (const auto opened = output.open(reader.sampleRate, numChannels); opened.failed())
        return fail(exitRenderFailed, opened.getErrorMessage());

    if (const auto prepared = prepareProcessor(processor, presetIndex, options.settings, numChannels,
                                               reader.sampleRate, options.blockSize);
        prepared.failed())
        return fail(exitRenderFailed, prepared.getErrorMessage());

    const auto audioSeconds = (double)reader.lengthInSamples / reader.sampleRate;
    const bool showProgress =
        !options.quiet && isatty(STDERR_FILENO) && audioSeconds > kProgressBarMinimumSeconds;

    const auto rendered =
        renderAudio(processor, reader, output, options.blockSize, showProgress, stopRequested);
    if (rendered.outcome == RenderResult::Outcome::interrupted)
        return fail(exitInterrupted, "interrupted; OUTPUT was left as it was");
    if (rendered.outcome == RenderResult::Outcome::failed)
        return fail(exitRenderFailed, rendered.error);

    if (const auto committed = output.commit(reader.lengthInSamples); committed.failed())
        return fail(exitRenderFailed, committed.getErrorMessage());

    if (!options.quiet)
        std::fprintf(stderr, "Rendered %.2f s of %s audio at %g Hz in %.3f s: %s (processor alone: %s)\n",
                     audioSeconds, channelsText(numChannels).toRawUTF8(), reader.sampleRate,
                     rendered.totalSeconds, speedText(audioSeconds, rendered.totalSeconds).toRawUTF8(),
                     speedText(audioSeconds, rendered.processorSeconds).toRawUTF8());
    return exitSuccess;
}
} // namespace

int main(int argc, char* argv[])
{
    const auto parsed =
        parseCommandLine(juce::StringArray(argv + 1, argc - 1), juce::File::getCurrentWorkingDirectory());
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
