// zororeva-vevu-render: runs audio files through the real processor, offline, for batch work and for
// checking the engine. See helpText() for the command line.
#include "Batch.h"
#include "CommandLine.h"
#include "JsonReport.h"
#include "LoudnessReport.h"
#include "ProcessorSetup.h"
#include "Progress.h"
#include "RenderPlan.h"
#include "SafeOutputFile.h"
#include "StopSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace
{
// 130 follows the shell convention for a run ended by SIGINT: 128 plus signal number 2.
enum ExitCode : int
{
    exitSuccess = 0,
    exitRenderFailed = 1,
    exitBadArguments = 2,
    exitInterrupted = 130
};

// Hands the code back so that a caller can print and leave in one statement; render() also calls
// it once just for the message.
int fail(int code, const juce::String& message)
{
    std::fprintf(stderr, "zororeva-vevu-render: %s\n", message.toRawUTF8());
    return code;
}

// The cores this process may run on (taskset narrows them), for the default --jobs.
int availableCores()
{
    // The call fails when the kernel's CPU mask is larger than cpu_set_t; the count of hardware
    // threads then stands in. That count may be 0 when unknown, hence the lower bound of 1.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof(cores), &cores) == 0)
        return juce::jmax(1, CPU_COUNT(&cores));
    return juce::jmax(1, (int)std::thread::hardware_concurrency());
}

// The lengths the inputs promise, read from their headers, so that the progress display can give the
// total from the start. An input that cannot be opened counts as nothing; its render will say why.
void readExpectedLengths(std::vector<FileJob>& jobs)
{
    for (auto& job : jobs)
    {
        const auto opened = openAudioInput(job.input);
        // A length may be unknown (the Ogg input passes -1 then), and expectedSeconds is left
        // alone. Otherwise frames over rate give seconds: 441000 frames at 44100 Hz are 10 s.
        if (opened.input != nullptr && opened.input->getPromisedLength() > 0)
            job.expectedSeconds = (double)opened.input->getPromisedLength() / opened.input->getSampleRate();
    }
}

int countRendered(const std::vector<FileJob>& jobs)
{
    int rendered = 0;
    for (const auto& job : jobs)
        rendered += job.status == FileJob::Status::rendered ? 1 : 0;
    return rendered;
}

// The preset, the plan, the report file and the settings are all settled before any rendering
// starts, so a bad request ends early. The outcome is then judged in a fixed order: interruption
// first, then failures, then the reports.
int render(juce::AudioProcessor& processor, const RenderOptions& options)
{
    RenderSettings settings;
    settings.parameters = options.settings;
    settings.blockSize = options.blockSize;
    // A default-constructed juce::File stands for no JSON report; with neither kind of report
    // asked for, the measuring is switched off.
    settings.measureLoudness = options.report || options.reportJson != juce::File();
    if (options.preset.isNotEmpty())
    {
        settings.presetIndex = findPreset(processor, options.preset);
        if (settings.presetIndex < 0)
            return fail(exitBadArguments, unknownPresetMessage(processor, options.preset));
    }

    auto plan = planRender(options);
    if (plan.error.isNotEmpty())
        return fail(plan.exitCode, plan.error);
    // A reference into plan, which must therefore outlive the run: the statuses, errors and
    // figures read further down are those of these same jobs.
    auto& jobs = plan.jobs;

    // The report's file is made now, so that a folder it cannot go into stops the run before it starts.
    std::unique_ptr<SafeOutputFile> jsonFile;
    if (options.reportJson != juce::File())
    {
        jsonFile = std::make_unique<SafeOutputFile>(options.reportJson, "the report");
        if (const auto created = jsonFile->create(); created.failed())
            return fail(exitRenderFailed, created.getErrorMessage());
    }

    // The settings as the renders' processors get them, for the report.
    if (const auto applied = applySettings(processor, settings.presetIndex, settings.parameters);
        applied.failed())
        return fail(exitRenderFailed, applied.getErrorMessage());
    // Read after applySettings(), so the values include both the preset and the parameters given
    // on top of it. A negative index means no preset, and the name stays empty.
    const ReportSettings reportSettings{
        settings.presetIndex,
        settings.presetIndex >= 0 ? processor.getProgramName(settings.presetIndex) : juce::String(),
        settings.blockSize, parameterValues(processor)};

    // Held by reference rather than copied, so that a stop requested during the run can still be
    // seen.
    const auto& stop = StopSignals::stopRequested();
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const auto start = std::chrono::steady_clock::now();
    if (options.isBatch())
    {
        // Reading the lengths opens each input once more, so it is done only when a terminal is
        // there to show the progress and it was not silenced.
        if (terminal && !options.quiet)
            readExpectedLengths(jobs);
        // There is no use for more workers than files: --jobs 8 with 3 files gives 3. A value of 0
        // or less takes the available cores.
        const auto parallel =
            juce::jmin(options.jobs > 0 ? options.jobs : availableCores(), (int)jobs.size());
        BatchDisplay display(options.quiet, terminal);
        runBatch(jobs, settings, parallel, display, stop);
        display.finish();
    }
    else
    {
        SingleFileDisplay display(options.quiet, terminal);
        runBatch(jobs, settings, 1, display, stop);
        display.finish();
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const auto rendered = countRendered(jobs);
    bool interrupted = false;
    bool anyFailed = false;
    for (const auto& job : jobs)
    {
        // A job still pending after runBatch() has returned was never rendered, so it counts as
        // interrupted along with those stopped midway.
        interrupted = interrupted || job.status == FileJob::Status::interrupted ||
                      job.status == FileJob::Status::pending;
        anyFailed = anyFailed || job.status == FileJob::Status::failed;
    }

    // Interruption outranks failure and returns before either report is written. The JSON file is
    // dropped without commit().
    if (interrupted)
        return fail(exitInterrupted, options.isBatch()
                                         ? "interrupted; " + juce::String(rendered) + " of " +
                                               juce::String((int)jobs.size()) +
                                               " files were rendered, the others were left as they were"
                                         : juce::String("interrupted; OUTPUT was left as it was"));
    // The returned code is dropped on purpose: the reports below are still made, and the last line
    // turns anyFailed into the exit code. A single-file run has its one job at the front.
    if (!options.isBatch() && anyFailed)
        fail(exitRenderFailed, jobs.front().error);

    if (options.report)
    {
        std::fputs(loudnessReport(jobs).toRawUTF8(), stdout);
        // stdout may be buffered while stderr is not; flushing puts the table ahead of the
        // messages that follow.
        std::fflush(stdout);
    }
    if (jsonFile != nullptr)
    {
        // Kept in a variable because toRawUTF8() points into the string's own storage, which must
        // last through the write. The byte count leaves out the terminating null.
        const auto document = jsonReport(reportSettings, jobs);
        jsonFile->write(document.toRawUTF8(), document.getNumBytesAsUTF8());
        if (const auto committed = jsonFile->commit(); committed.failed())
            return fail(exitRenderFailed, committed.getErrorMessage());
    }

    if (options.isBatch() && !options.quiet)
        std::fprintf(stderr, "%s\n", batchSummary(jobs, seconds).toRawUTF8());
    // One failed file is enough for a failing exit code, even when the others were rendered and
    // the reports written.
    return anyFailed ? exitRenderFailed : exitSuccess;
}

// The command line's bytes are UTF-8, as the system's file names are.
ParsedCommandLine parseArguments(int argc, char* argv[])
{
    juce::StringArray arguments;
    // Starts at 1 because argv[0] is the program itself, so the number in the message is the
    // argument's position as the user typed it.
    for (int i = 1; i < argc; ++i)
    {
        // Checked before the conversion, since a juce::String made from invalid bytes could name a
        // different file. The huge limit lets the check run to the terminating null.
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
    // Help is answered before JUCE is started and a processor made, as it needs neither.
    if (options.mode == RenderOptions::Mode::help)
    {
        std::fputs(helpText().toRawUTF8(), stdout);
        return exitSuccess;
    }

    // The processor runs message-thread timers, which need a message manager; it goes before the manager.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());

    // The presets are listed from the processor itself, so this mode has to wait until one exists.
    if (options.mode == RenderOptions::Mode::listPresets)
    {
        for (const auto& line : presetListing(*processor))
            std::printf("%s\n", line.toRawUTF8());
        return exitSuccess;
    }

    return render(*processor, options);
}
