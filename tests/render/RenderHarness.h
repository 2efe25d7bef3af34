#pragma once

#include "ScratchFolder.h"
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/types.h>

// Runs the built zororeva-vevu-render and makes and reads the audio files it is tested on.

struct ToolRun
{
    int exitCode = -1; // 128 + signal number when the tool was killed by a signal
    juce::String out;
    juce::String err;
};

// How the tool is started: in workingDirectory when given, with a limit on the size of the files it
// writes (as "ulimit -f" sets) when fileSizeLimit is not negative, with stderr on a pipe whose reading end
// is closed when asked.
struct ToolLaunch
{
    juce::File workingDirectory;
    juce::int64 fileSizeLimit = -1; // bytes
    bool stderrToClosedPipe = false;
};

// Runs the tool to the end with stdout and stderr captured apart.
ToolRun runTool(const juce::StringArray& arguments, const ToolLaunch& launch);
ToolRun runTool(const juce::StringArray& arguments, const juce::File& workingDirectory = {});

// Starts the tool without waiting, stdout and stderr going to the given files; returns its process id.
pid_t startTool(const juce::StringArray& arguments, const juce::File& stdoutFile,
                const juce::File& stderrFile);
int waitForExit(pid_t process);

// Runs the tool on a pseudo-terminal, as from a shell; out holds everything it printed there. The exit
// code is kNoTerminal when the machine offers no pseudo-terminal.
inline constexpr int kNoTerminal = -2;
ToolRun runToolOnTerminal(const juce::StringArray& arguments);

// A fresh folder for one test's files, removed with everything in it.
using zoro::test::ScratchFolder;

// A render of five minutes of audio in blocks of one sample, long enough to interrupt or disturb: start()
// returns once its unfinished file exists. OUTPUT holds kOldOutput before.
struct LongRender
{
    static constexpr const char* kOldOutput = "a render that must not be lost";

    ScratchFolder scratch;
    ScratchFolder logs;
    juce::File input = scratch.file("long.wav");
    juce::File output = scratch.file("out.wav");
    juce::StringPairArray before; // the scratch folder's files before the render
    pid_t process = -1;

    bool start();
    int countFiles() const;
    juce::String errors() const;
};

// Programme material (the test support's): tones, a bass line and noise bursts four times a second,
// peaking below 0.7 (under the output clipper), different in each channel.
juce::AudioBuffer<float> makeTestSignal(int numChannels, double sampleRate, double seconds);

void writeAudioFile(const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio,
                    double sampleRate, int bitsPerSample);

struct AudioFile
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    juce::String formatName;
};

// Reads any supported file whole; an unreadable file gives a buffer with no channels.
AudioFile readAudioFile(const juce::File& file);

// Largest absolute sample difference; infinity when the shapes differ.
float maxDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// Input files shared by the tests, written once on first use and removed at exit. The error tests copy
// what they change.
struct InputFixtures
{
    InputFixtures();

    ScratchFolder folder;
    juce::File stereoWav;     // 1 s, 48 kHz, 32-bit float
    juce::File monoWav;       // 1 s, 44.1 kHz, 16-bit
    juce::File stereoFlac;    // 0.5 s, 96 kHz, 24-bit
    juce::File monoAiff;      // 0.5 s, 22.05 kHz, 24-bit
    juce::File stereoOgg;     // 0.5 s, 48 kHz
    juce::File threeChannels; // 0.1 s, 48 kHz WAV
    juce::File garbage;       // random bytes named .wav
    juce::File empty;         // 0 bytes named .wav
    juce::File truncated;     // the first half of a WAV file whose header promises the whole
};

const InputFixtures& inputFixtures();
