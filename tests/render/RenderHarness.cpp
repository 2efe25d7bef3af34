#include "RenderHarness.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// argv for exec: the tool's path, then the arguments; the strings stay owned by the caller.
std::vector<char*> makeArgv(const juce::StringArray& arguments, std::vector<std::string>& storage)
{
    storage.clear();
    storage.emplace_back(ZORO_RENDER_TOOL);
    for (const auto& argument : arguments)
        storage.push_back(argument.toStdString());

    std::vector<char*> argv;
    for (auto& text : storage)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    return argv;
}

pid_t spawn(const juce::StringArray& arguments, const juce::File& stdoutFile, const juce::File& stderrFile,
            const juce::File& workingDirectory)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.getFullPathName().toRawUTF8(), flags,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.getFullPathName().toRawUTF8(), flags,
                                     0644);
    if (workingDirectory != juce::File())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.getFullPathName().toRawUTF8());

    std::vector<std::string> storage;
    auto argv = makeArgv(arguments, storage);
    pid_t process = -1;
    const auto error = posix_spawn(&process, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? process : -1;
}
} // namespace

pid_t startTool(const juce::StringArray& arguments, const juce::File& stdoutFile,
                const juce::File& stderrFile)
{
    return spawn(arguments, stdoutFile, stderrFile, {});
}

int waitForExit(pid_t process)
{
    int status = 0;
    if (process <= 0 || waitpid(process, &status, 0) != process)
        return -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

ToolRun runTool(const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    const ScratchFolder capture;
    const auto outFile = capture.file("stdout");
    const auto errFile = capture.file("stderr");

    ToolRun run;
    run.exitCode = waitForExit(spawn(arguments, outFile, errFile, workingDirectory));
    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    return run;
}

ToolRun runToolOnTerminal(const juce::StringArray& arguments)
{
    std::vector<std::string> storage;
    auto argv = makeArgv(arguments, storage);

    int terminal = -1;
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

juce::AudioBuffer<float> makeTestSignal(int numChannels, double sampleRate, double seconds)
{
    return zoro::test::makeProgrammeBuffer<juce::AudioBuffer<float>>(
        numChannels, (int)std::lround(sampleRate * seconds), sampleRate, 0.5f);
}

void writeAudioFile(const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio,
                    double sampleRate, int bitsPerSample)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        stream.get(), sampleRate, (unsigned int)audio.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return;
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
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float difference = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int n = 0; n < a.getNumSamples(); ++n)
            difference = std::max(difference, std::abs(a.getSample(channel, n) - b.getSample(channel, n)));
    return difference;
}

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
    juce::Random random(99);
    random.fillBitsRandomly(noise.getData(), noise.getSize());
    garbage.replaceWithData(noise.getData(), noise.getSize());
    empty.create();

    juce::MemoryBlock whole;
    stereoWav.loadFileAsData(whole);
    truncated.replaceWithData(whole.getData(), whole.getSize() / 2);
}

const InputFixtures& inputFixtures()
{
    static const InputFixtures fixtures;
    return fixtures;
}
