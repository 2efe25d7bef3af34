// Command lines and files that are wrong in the ways people get them wrong: each gives one clear line
// on stderr, a non-zero exit status, and leaves every file as it was.
#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// 2 means that the command line itself is wrong, 1 that the files it names cannot be used. INPUT
// and OUTPUT being the same file counts as the former, although it takes a look at the disk to
// find out.
constexpr int kBadArguments = 2;
constexpr int kRenderFailed = 1;

// One faulty command line and the answer it must get. A new case is just a new row in the table,
// provided populate creates the files it refers to.
struct ErrorCase
{
    // Shown by SCOPED_TRACE when an expectation fails, as all cases run within one test.
    const char* name;
    std::vector<const char*> arguments; // "@x" is the file x in the case's folder, "@" the folder itself
    int exitCode;
    const char* message; // part of the one line on stderr
};

// Most rows name existing.wav as OUTPUT, so a tool that opened its output before judging the rest
// would change that file and be caught. Some messages are chosen for where they stand: "13 Master
// - Loud Glue" is the last preset, so finding it means the list was printed to its end, and it
// makes 14 the first index out of range.
const ErrorCase kErrorCases[] = {
    // The command line.
    {"no arguments",
     {},
     kBadArguments,
     "missing INPUT and OUTPUT files; usage: zororeva-vevu-render INPUT OUTPUT"},
    {"no output", {"@in.wav"}, kBadArguments, "missing OUTPUT file"},
    {"extra file", {"@in.wav", "@existing.wav", "more.wav"}, kBadArguments, "unexpected argument 'more.wav'"},
    {"empty file name", {"@in.wav", ""}, kBadArguments, "a file name is empty"},
    {"unknown option", {"@in.wav", "@existing.wav", "--fast"}, kBadArguments, "unknown option '--fast'"},
    {"single-dash typo",
     {"@in.wav", "@existing.wav", "-preset", "1"},
     kBadArguments,
     "unknown option '-preset'"},
    {"flag with a value",
     {"@in.wav", "@existing.wav", "--quiet=yes"},
     kBadArguments,
     "--quiet takes no value"},
    {"--set at the end", {"@in.wav", "@existing.wav", "--set"}, kBadArguments, "--set needs ID=VALUE"},
    {"--preset at the end",
     {"@in.wav", "@existing.wav", "--preset"},
     kBadArguments,
     "--preset needs a preset name or index"},
    {"--block-size at the end",
     {"@in.wav", "@existing.wav", "--block-size"},
     kBadArguments,
     "--block-size needs a number of samples"},

    // --set.
    {"unknown parameter",
     {"@in.wav", "@existing.wav", "--set", "ratio=4"},
     kBadArguments,
     "--set ratio=4: unknown parameter 'ratio'; valid IDs: inputGain, compress, punch, crush, outputGain, "
     "mix, "
     "autoMakeup, autoTrim, bypass"},
    {"no equals sign",
     {"@in.wav", "@existing.wav", "--set", "compress"},
     kBadArguments,
     "--set compress: expected ID=VALUE"},
    {"no value",
     {"@in.wav", "@existing.wav", "--set", "compress="},
     kBadArguments,
     "the value is missing (compress takes 0 to 100)"},
    {"no ID", {"@in.wav", "@existing.wav", "--set", "=5"}, kBadArguments, "the parameter ID is missing"},
    {"word for a number",
     {"@in.wav", "@existing.wav", "--set", "compress=lots"},
     kBadArguments,
     "'lots' is not a number (compress takes 0 to 100)"},
    {"decimal comma",
     {"@in.wav", "@existing.wav", "--set", "inputGain=1,5"},
     kBadArguments,
     "'1,5' is not a number (inputGain takes -24 to 24 dB)"},
    {"nan", {"@in.wav", "@existing.wav", "--set", "mix=nan"}, kBadArguments, "'nan' is not a number"},
    {"infinity",
     {"@in.wav", "@existing.wav", "--set", "outputGain=-inf"},
     kBadArguments,
     "'-inf' is not a number"},
    {"wrong unit", {"@in.wav", "@existing.wav", "--set", "mix=3dB"}, kBadArguments, "'3dB' is not a number"},
    {"above the range",
     {"@in.wav", "@existing.wav", "--set", "compress=150"},
     kBadArguments,
     "'150' is out of range: compress takes 0 to 100"},
    {"below the range",
     {"@in.wav", "@existing.wav", "--set", "inputGain=-30"},
     kBadArguments,
     "'-30' is out of range: inputGain takes -24 to 24 dB"},
    {"trim range",
     {"@in.wav", "@existing.wav", "--set", "autoTrim=6.5"},
     kBadArguments,
     "autoTrim takes -6 to 6 dB"},
    {"switch value",
     {"@in.wav", "@existing.wav", "--set", "bypass=2"},
     kBadArguments,
     "bypass is a switch: give 0 or 1 (off or on), not '2'"},

    // --block-size.
    {"zero block size",
     {"@in.wav", "@existing.wav", "--block-size", "0"},
     kBadArguments,
     "--block-size must be a whole number of samples from 1 to 65536, not '0'"},
    {"negative block size", {"@in.wav", "@existing.wav", "--block-size", "-64"}, kBadArguments, "not '-64'"},
    {"text block size", {"@in.wav", "@existing.wav", "--block-size", "big"}, kBadArguments, "not 'big'"},
    {"fractional block size", {"@in.wav", "@existing.wav", "--block-size=12.5"}, kBadArguments, "not '12.5'"},
    {"huge block size", {"@in.wav", "@existing.wav", "--block-size", "65537"}, kBadArguments, "not '65537'"},
    {"overflowing block size",
     {"@in.wav", "@existing.wav", "--block-size", "99999999999999999999"},
     kBadArguments,
     "not '99999999999999999999'"},

    // --preset.
    {"unknown preset",
     {"@in.wav", "@existing.wav", "--preset", "Warm Tape"},
     kBadArguments,
     "unknown preset 'Warm Tape'; give a name or an index: 0 Drum Punch, 1 Parallel Smash, "},
    {"part of a name",
     {"@in.wav", "@existing.wav", "--preset", "Drum"},
     kBadArguments,
     "13 Master - Loud Glue"},
    {"index past the end",
     {"@in.wav", "@existing.wav", "--preset", "14"},
     kBadArguments,
     "unknown preset '14'"},
    {"negative index", {"@in.wav", "@existing.wav", "--preset=-1"}, kBadArguments, "unknown preset '-1'"},
    {"two presets",
     {"@in.wav", "@existing.wav", "--preset", "1", "--preset", "2"},
     kBadArguments,
     "--preset given twice ('1' and '2')"},

    // INPUT.
    {"input missing", {"@missing.wav", "@existing.wav"}, kRenderFailed, "missing.wav' does not exist"},
    {"input is a folder", {"@", "@existing.wav"}, kRenderFailed, "is a folder, not an audio file"},
    {"empty input", {"@empty.wav", "@existing.wav"}, kRenderFailed, "empty.wav' is empty"},
    {"garbage input",
     {"@garbage.wav", "@existing.wav"},
     kRenderFailed,
     "garbage.wav' is not an audio file this tool can read (WAV, AIFF, FLAC or Ogg Vorbis)"},
    {"text file as input", {"@notes.flac", "@existing.wav"}, kRenderFailed, "is not an audio file"},
    {"truncated input",
     {"@truncated.wav", "@existing.wav"},
     kRenderFailed,
     "truncated.wav' is truncated or damaged: its header promises 1.0 s of audio"},
    {"sample rate 0", {"@rate-0.wav", "@existing.wav"}, kRenderFailed, "has an invalid sample rate (0 Hz)"},
    {"pipe as input",
     {"@pipe", "@existing.wav"},
     kRenderFailed,
     "pipe' is a device, pipe or socket, not an audio file"},
    {"three channels",
     {"@three-channels.wav", "@existing.wav"},
     kRenderFailed,
     "has 3 channels; only mono and stereo files can be rendered"},

    // INPUT and OUTPUT the same.
    {"same file", {"@in.wav", "@in.wav"}, kBadArguments, "INPUT and OUTPUT are the same file"},
    {"same file spelt otherwise", {"@in.wav", "@folder/../in.wav"}, kBadArguments, "the same file"},
    {"same file through a link", {"@in.wav", "@link.wav"}, kBadArguments, "the same file"},
    {"same file through a hard link", {"@hard.wav", "@in.wav"}, kBadArguments, "the same file"},

    // OUTPUT.
    {"output folder missing",
     {"@in.wav", "@no-such-folder/out.wav"},
     kRenderFailed,
     "no-such-folder' does not exist"},
    {"output is a folder", {"@in.wav", "@folder"}, kRenderFailed, "folder' is a folder; give a file name"},
    {"output inside a file",
     {"@in.wav", "@existing.wav/out.wav"},
     kRenderFailed,
     "existing.wav' is not a folder"},
};

// A folder with everything the cases refer to; the existing output holds text that must survive.
void populate(const ScratchFolder& scratch)
{
    const auto& fixtures = inputFixtures();
    fixtures.stereoWav.copyFileTo(scratch.file("in.wav"));
    fixtures.empty.copyFileTo(scratch.file("empty.wav"));
    fixtures.garbage.copyFileTo(scratch.file("garbage.wav"));
    fixtures.truncated.copyFileTo(scratch.file("truncated.wav"));
    fixtures.threeChannels.copyFileTo(scratch.file("three-channels.wav"));
    // No fixture has a sample rate of 0, so one is made from the good file: its bytes are loaded,
    // changed in memory and written under a new name, which leaves the shared fixture as it is.
    juce::MemoryBlock header;
    fixtures.stereoWav.loadFileAsData(header);
    auto* bytes = static_cast<char*>(header.getData());
    const char* const format = "fmt ";
    // The chunk is searched for instead of assumed at a fixed offset, since other chunks may come
    // before it in a WAV file. The length of 4 leaves out the string's terminating zero.
    const auto formatChunk = std::search(bytes, bytes + header.getSize(), format, format + 4);
    // The rate lies 12 bytes after the start of the chunk: 4 for its name, 4 for its size, 2 for
    // the format tag and 2 for the number of channels.
    std::memset(formatChunk + 12, 0, 4); // the sample rate field
    scratch.file("rate-0.wav").replaceWithData(header.getData(), header.getSize());
    scratch.file("notes.flac").replaceWithText("session notes, not audio\n");
    // Text and not audio, so that even a successful render over it would show up in the snapshot.
    scratch.file("existing.wav").replaceWithText("a render that must not be lost");
    // Serves both as an OUTPUT that is a folder and as a step in "folder/../in.wav", which leads
    // back to the input by another spelling.
    scratch.file("folder").createDirectory();
    // in.wav has to exist by now, as the hard link further down needs a real file. A symbolic link
    // can be followed to its target, but a hard link is an equal name for the same file and shows
    // only in the file's identity. The pipe has no writer, so a tool that simply opened it for
    // reading would wait without end.
    scratch.file("in.wav").createSymbolicLink(scratch.file("link.wav"), true);
    ::mkfifo(scratch.file("pipe").getFullPathName().toRawUTF8(), 0644);
    ::link(scratch.file("in.wav").getFullPathName().toRawUTF8(),
           scratch.file("hard.wav").getFullPathName().toRawUTF8());
}

// Turns the "@" notation into full paths. Only a leading "@" counts, and everything else passes
// unchanged, including the empty string that the case of an empty file name needs as an argument
// of its own.
juce::StringArray resolve(const std::vector<const char*>& arguments, const ScratchFolder& scratch)
{
    juce::StringArray resolved;
    for (const juce::String argument : arguments)
    {
        // Tested before the general form, which would also match and give the folder's path with a
        // slash at the end.
        if (argument == "@")
            resolved.add(scratch.get().getFullPathName());
        else if (argument.startsWithChar('@'))
            resolved.add(scratch.get().getFullPathName() + "/" + argument.substring(1));
        else
            resolved.add(argument);
    }
    return resolved;
}
} // namespace

TEST(RenderErrors, EachGivesOneLineAnExitStatusAndTouchesNoFile)
{
    for (const auto& testCase : kErrorCases)
    {
        SCOPED_TRACE(testCase.name);
        // A new folder for each case, removed from the influence of those before it.
        const ScratchFolder scratch;
        populate(scratch);
        // Has to follow populate, or the files made there would count as changes.
        const auto before = scratch.snapshot();

        const auto run = runTool(resolve(testCase.arguments, scratch));

        EXPECT_EQ(run.exitCode, testCase.exitCode);
        // Errors belong on stderr alone, so that a script reading stdout does not take them for
        // results.
        EXPECT_TRUE(run.out.isEmpty()) << run.out;
        EXPECT_TRUE(run.err.startsWith("zororeva-vevu-render: ")) << run.err;
        EXPECT_TRUE(run.err.contains(testCase.message)) << run.err;
        // The only newline is the last character: a second line, or a missing line end, fails
        // here.
        EXPECT_EQ(run.err.indexOfChar('\n'), run.err.length() - 1) << run.err;
        EXPECT_TRUE(scratch.snapshot() == before) << "files changed";
    }
}

// Ctrl-C during a render removes the unfinished file and leaves the old output in place.
TEST(RenderErrors, InterruptedRenderLeavesTheOutputAsItWas)
{
    LongRender render;
    // Only a render that is already writing has a temporary file to remove, so the signal must not
    // be sent before start has succeeded.
    ASSERT_TRUE(render.start()) << "the render never started writing";
    ::kill(render.process, SIGINT);

    // 128 + 2, the usual status of a command ended by SIGINT.
    EXPECT_EQ(waitForExit(render.process), 130);
    // Compared in full, so the message must come once and with nothing around it.
    EXPECT_EQ(render.errors(), "zororeva-vevu-render: interrupted; OUTPUT was left as it was\n");
    // The snapshot covers the whole folder, so a leftover temporary file fails here just as a
    // changed OUTPUT does.
    EXPECT_TRUE(render.scratch.snapshot() == render.before) << "files changed";
}

// A second signal while the first is being handled, or a signal the tool did not handle at all, left the
// temporary file behind.
TEST(RenderErrors, SignalsInQuickSuccessionLeaveNoTemporaryFile)
{
    // Single signals, the same one twice and a mix of three. SIGQUIT and SIGUSR1 end a process by
    // default, without any chance to clean up, so the tool has to handle them as well.
    const std::vector<std::vector<int>> sequences = {
        {SIGINT, SIGINT},   {SIGTERM, SIGTERM},        {SIGQUIT},
        {SIGQUIT, SIGQUIT}, {SIGHUP, SIGTERM, SIGINT}, {SIGUSR1}};
    for (const auto& signals : sequences)
    {
        SCOPED_TRACE(juce::String(signals.size()) + " signals, the first " +
                     juce::String(strsignal(signals.front())));
        LongRender render;
        ASSERT_TRUE(render.start()) << "the render never started writing";
        // There is no pause between the signals, so a later one can arrive while the first is
        // still being dealt with. The process is waited for only after the loop; until then its ID
        // stays taken even if it has already ended, and the signals cannot reach another process.
        for (const auto signal : signals)
            ::kill(render.process, signal);

        // The status is the same for every signal and not 128 plus its number, which for SIGTERM
        // would be 143.
        EXPECT_EQ(waitForExit(render.process), 130);
        // Each line is compared by itself, so the message may appear more than once when several
        // signals come in, but no other text may.
        for (const auto& line : juce::StringArray::fromLines(render.errors().trimEnd()))
            EXPECT_EQ(line, "zororeva-vevu-render: interrupted; OUTPUT was left as it was");
        EXPECT_TRUE(render.scratch.snapshot() == render.before) << "files changed";
    }
}

// The issue's repro: 2 s of 16-bit stereo become 768,000 bytes of float data, and the limit of 750 KiB
// falls inside the last write. The old OUTPUT must survive, and the run must fail.
TEST(RenderErrors, AFileSizeLimitFailsTheRenderAndKeepsTheOldOutput)
{
    const ScratchFolder scratch;
    const auto input = scratch.file("in.wav");
    juce::WavAudioFormat wav;
    writeAudioFile(input, wav, makeTestSignal(2, 48000.0, 2.0), 48000.0, 16);
    const auto output = scratch.file("out.wav");
    output.replaceWithText("a render that must not be lost");
    const auto before = scratch.snapshot();

    ToolLaunch launch;
    // 750 * 1024 is 768,000, exactly the size of the audio data. The header of the WAV file comes
    // on top of that, so the file as a whole passes the limit by a few bytes, and only near its
    // end.
    launch.fileSizeLimit = 750 * 1024;
    const auto run = runTool({input.getFullPathName(), output.getFullPathName()}, launch);

    EXPECT_EQ(run.exitCode, kRenderFailed);
    // "File too large" is the system's text for EFBIG. A write gives that error only if the
    // process ignores or handles SIGXFSZ, which would otherwise end it on the spot, without a
    // message.
    EXPECT_EQ(run.err, "zororeva-vevu-render: writing OUTPUT '" + output.getFullPathName() +
                           "' failed (File too large); it was left as it was\n");
    EXPECT_TRUE(scratch.snapshot() == before) << "files changed";
}

// With stderr on a pipe nobody reads, the final report cannot be printed; the render itself succeeded.
TEST(RenderErrors, AClosedStderrDoesNotFailAFinishedRender)
{
    const ScratchFolder scratch;
    const auto output = scratch.file("out.wav");
    ToolLaunch launch;
    // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default, or fails
    // with EPIPE if that signal is ignored. Neither may turn into a failing status here.
    launch.stderrToClosedPipe = true;

    const auto run = runTool({inputFixtures().monoWav.getFullPathName(), output.getFullPathName()}, launch);

    EXPECT_EQ(run.exitCode, 0);
    // The output is read back in full, since with stderr gone the status alone would say little
    // about the file: all 44,100 frames must be there.
    EXPECT_EQ(readAudioFile(output).samples.getNumSamples(), 44100);
}
