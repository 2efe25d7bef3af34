/*
 * Runs the render tool as a child process and prepares and reads the audio its tests need. A
 * launch builds an argv, forks with stdout and stderr sent to files, execs the tool and turns its
 * wait status into one exit code; a second path does the same through a pseudo-terminal.
 * LongRender keeps a slow render going in the background, so its caller must collect the process
 * with waitForExit. The audio helpers write and read files through JUCE, and the shared input
 * fixtures are built from them.
 */
#include "RenderHarness.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// argv for exec: the tool's path, then the arguments; the strings stay owned by the caller.
std::vector<char*> makeArgv(const juce::StringArray& arguments, std::vector<std::string>& storage)
{
    storage.clear();
    storage.emplace_back(ZORO_RENDER_TOOL);
    for (const auto& argument : arguments)
        storage.push_back(argument.toStdString());

    // Pointers are taken once storage has its final size: a later push_back could move the strings
    // and leave argv dangling. The caller must keep storage alive until exec.
    std::vector<char*> argv;
    for (auto& text : storage)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    return argv;
}

pid_t spawn(const juce::StringArray& arguments, const juce::File& stdoutFile, const juce::File& stderrFile,
            const ToolLaunch& launch)
{
    // Strings are built before the fork because allocating memory in the child is not
    // async-signal-safe.
    std::vector<std::string> storage;
    auto argv = makeArgv(arguments, storage);
    const auto workingDirectory = launch.workingDirectory.getFullPathName().toStdString();

    // Close-on-exec drops these descriptors when the tool starts; the dup2 copies on 1 and 2 do
    // not inherit the flag and stay open.
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    const int out = ::open(stdoutFile.getFullPathName().toRawUTF8(), flags, 0644);
    int err = -1;
    if (launch.stderrToClosedPipe)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0)
        {
            ::close(ends[0]);
            // With the reading end closed before the fork, the pipe has no reader, so a write to
            // stderr raises SIGPIPE, or fails with EPIPE where that signal is ignored.
            err = ends[1];
        }
    }
    else
    {
        err = ::open(stderrFile.getFullPathName().toRawUTF8(), flags, 0644);
    }

    pid_t process = -1;
    // If either descriptor is missing there is no fork, and the -1 returned here becomes exit code
    // -1 in waitForExit.
    if (out >= 0 && err >= 0)
        process = fork();
    if (process == 0)
    {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // An empty path means the tool inherits the test's own directory.
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0)
            _exit(127);
        if (launch.fileSizeLimit >= 0)
        {
            // Soft and hard limit are the same and survive exec. They also apply to the stdout and
            // stderr capture files.
            const rlimit limit{(rlim_t)launch.fileSizeLimit, (rlim_t)launch.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        // Reached when exec fails. _exit skips the exit handlers and stdio buffers copied from the
        // test process, which would otherwise run or be flushed twice.
        _exit(127);
    }
    ::close(out);
    ::close(err);
    return process;
}
} // namespace

pid_t startTool(const juce::StringArray& arguments, const juce::File& stdoutFile,
                const juce::File& stderrFile)
{
    return spawn(arguments, stdoutFile, stderrFile, {});
}

ToolRun runTool(const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    ToolLaunch launch;
    launch.workingDirectory = workingDirectory;
    return runTool(arguments, launch);
}

// Reaps the child and folds its status into one number: a normal exit gives its own code, death by
// signal 9 gives 128 + 9 = 137, and a process that was not started or cannot be waited for gives
// -1.
int waitForExit(pid_t process)
{
    int status = 0;
    if (process <= 0 || waitpid(process, &status, 0) != process)
        return -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

ToolRun runTool(const juce::StringArray& arguments, const ToolLaunch& launch)
{
    // The captures live in their own folder, so they don't disturb file counts in a test's folder.
    // Both are read into strings before the folder goes away on return.
    const ScratchFolder capture;
    const auto outFile = capture.file("stdout");
    const auto errFile = capture.file("stderr");

    ToolRun run;
    run.exitCode = waitForExit(spawn(arguments, outFile, errFile, launch));
    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    return run;
}

ToolRun runToolOnTerminal(const juce::StringArray& arguments)
{
    std::vector<std::string> storage;
    auto argv = makeArgv(arguments, storage);

    int terminal = -1;
    // The child gets the terminal as stdin, stdout and stderr together, so out mixes both output
    // streams and err stays empty.
    const auto process = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (process == 0)
    {
        execv(argv[0], argv.data());
        _exit(127);
    }

    ToolRun run;
    if (process < 0)
    {
        run.exitCode = kNoTerminal;
        return run;
    }

    // Read until the tool closes its side (EIO on Linux once the child has gone).
    char chunk[4096];
    // The output is drained before waiting: a tool that filled the terminal's buffer would block
    // on its write, and a wait would then not end.
    for (;;)
    {
        const auto count = read(terminal, chunk, sizeof(chunk));
        if (count <= 0)
            break;
        run.out += juce::String::fromUTF8(chunk, (int)count);
    }
    close(terminal);
    run.exitCode = waitForExit(process);
    return run;
}

bool LongRender::start()
{
    juce::WavAudioFormat wav;
    writeAudioFile(input, wav, makeTestSignal(1, 8000.0, 300.0), 8000.0, 16);
    output.replaceWithText(kOldOutput);
    // Taken when just the input and the old output exist. The logs go to another folder, so a
    // third file here means that the render has begun writing.
    before = scratch.snapshot();
    process = startTool({input.getFullPathName(), output.getFullPathName(), "--block-size", "1"},
                        logs.file("stdout"), logs.file("stderr"));
    // Polls for up to 2000 x 5 ms, about 10 seconds, and gives up at once if the process could not
    // be started.
    for (int wait = 0; process > 0 && wait < 2000 && countFiles() == 2; ++wait)
        juce::Thread::sleep(5);
    return countFiles() == 3;
}

int LongRender::countFiles() const
{
    return scratch.get().getNumberOfChildFiles(juce::File::findFiles);
}

juce::String LongRender::errors() const
{
    // Complete only after waitForExit; until then the tool may still be writing.
    return logs.file("stderr").loadFileAsString();
}

juce::AudioBuffer<float> makeTestSignal(int numChannels, double sampleRate, double seconds)
{
    // Rounding keeps a product that lands just below a whole number from losing a frame; 48000 Hz
    // for 0.1 s gives 4800.
    return zoro::test::makeProgrammeBuffer<juce::AudioBuffer<float>>(
        numChannels, (int)std::lround(sampleRate * seconds), sampleRate, 0.5f);
}

void writeAudioFile(const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio,
                    double sampleRate, int bitsPerSample)
{
    // FileOutputStream appends to an existing file, so an old one must go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        stream.get(), sampleRate, (unsigned int)audio.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return;
    // The writer owns the stream from here. Before this point a null writer leaves ownership with
    // the unique_ptr, which closes it.
    stream.release();
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

AudioFile readAudioFile(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    AudioFile result;
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file.createInputStream()));
    if (reader == nullptr)
        return result;

    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = (int)reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    result.formatName = reader->getFormatName();
    result.samples.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&result.samples, 0, result.samples.getNumSamples(), 0, true, true);
    return result;
}

float maxDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Infinity makes a comparison with a finite tolerance fail, and the check keeps the loop
    // inside both buffers.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float difference = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int n = 0; n < a.getNumSamples(); ++n)
            difference = std::max(difference, std::abs(a.getSample(channel, n) - b.getSample(channel, n)));
    return difference;
}

// The folder is declared before the files, so it exists when their paths are derived from it.
InputFixtures::InputFixtures()
    : stereoWav(folder.file("stereo.wav")), monoWav(folder.file("mono.wav")),
      stereoFlac(folder.file("stereo.flac")), monoAiff(folder.file("mono.aiff")),
      stereoOgg(folder.file("stereo.ogg")), threeChannels(folder.file("three-channels.wav")),
      garbage(folder.file("garbage.wav")), empty(folder.file("empty.wav")),
      truncated(folder.file("truncated.wav"))
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;
    juce::OggVorbisAudioFormat ogg;

    writeAudioFile(stereoWav, wav, makeTestSignal(2, 48000.0, 1.0), 48000.0, 32);
    writeAudioFile(monoWav, wav, makeTestSignal(1, 44100.0, 1.0), 44100.0, 16);
    writeAudioFile(stereoFlac, flac, makeTestSignal(2, 96000.0, 0.5), 96000.0, 24);
    writeAudioFile(monoAiff, aiff, makeTestSignal(1, 22050.0, 0.5), 22050.0, 24);
    writeAudioFile(stereoOgg, ogg, makeTestSignal(2, 48000.0, 0.5), 48000.0, 32);
    writeAudioFile(threeChannels, wav, makeTestSignal(3, 48000.0, 0.1), 48000.0, 16);

    juce::MemoryBlock noise(4096);
    // A fixed seed gives the same bytes on each run.
    juce::Random random(99);
    random.fillBitsRandomly(noise.getData(), noise.getSize());
    garbage.replaceWithData(noise.getData(), noise.getSize());
    empty.create();

    juce::MemoryBlock whole;
    stereoWav.loadFileAsData(whole);
    // The samples take 48000 x 2 x 4 = 384000 bytes, so the cut falls among them and the header
    // stays whole.
    truncated.replaceWithData(whole.getData(), whole.getSize() / 2);
}

const InputFixtures& inputFixtures()
{
    // Built on the first call, even if several threads make it, and destroyed at exit.
    static const InputFixtures fixtures;
    return fixtures;
}
