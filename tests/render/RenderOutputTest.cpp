// What the render tool writes: format and layout, parameters reaching the processor, presets, block
// sizes, and what it prints.
#include "RenderHarness.h"
#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zoro;

namespace
{
// Renders input to a file in the scratch folder with the given options; fails the test on errors.
AudioFile render(const ScratchFolder& scratch, const juce::File& input, const juce::StringArray& options,
                 const juce::String& outputName = "out.wav")
{
    // Since render returns a value it can only use EXPECT checks, because gtest's ASSERT macros
    // need a void function. A failed run is therefore recorded and the output is still read
    // afterwards.
    const auto output = scratch.file(outputName);
    // --quiet is what makes the empty stderr check below hold: without it a successful run prints
    // its timing line there. The options come after both file names.
    auto arguments = juce::StringArray{input.getFullPathName(), output.getFullPathName(), "--quiet"};
    arguments.addArray(options);

    const auto run = runTool(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.err.isEmpty()) << run.err;
    return readAudioFile(output);
}

// A row names its input by a pointer to member, so the table can be a plain constant: no fixture
// has to exist until a test calls inputFixtures() and applies the pointer to it.
struct LayoutCase
{
    const char* name;
    juce::File InputFixtures::*input;
    int channels;
    double sampleRate;
};

// Channels and rate are written out here, not taken from the files, so a fixture read wrongly by
// both test and tool would still be noticed. The rows mix mono and stereo at four different rates,
// which a tool writing one fixed layout could not satisfy.
const LayoutCase kLayoutCases[] = {
    {"stereo WAV", &InputFixtures::stereoWav, 2, 48000.0},
    {"mono 16-bit WAV", &InputFixtures::monoWav, 1, 44100.0},
    {"stereo FLAC", &InputFixtures::stereoFlac, 2, 96000.0},
    {"mono AIFF", &InputFixtures::monoAiff, 1, 22050.0},
    {"stereo Ogg Vorbis", &InputFixtures::stereoOgg, 2, 48000.0},
};
} // namespace

// Channels and rate are compared with the table, the length with the decoded input. The length
// must match exactly, so any latency the processor adds may neither lengthen the file nor cut its
// end.
TEST(RenderOutput, IsFloatWavWithTheInputsChannelsRateAndLength)
{
    const ScratchFolder scratch;
    for (const auto& testCase : kLayoutCases)
    {
        SCOPED_TRACE(testCase.name);
        const auto input = readAudioFile(inputFixtures().*testCase.input);
        const auto output = render(scratch, inputFixtures().*testCase.input, {});

        EXPECT_EQ(output.formatName, juce::WavAudioFormat().getFormatName());
        EXPECT_TRUE(output.floatingPoint);
        EXPECT_EQ(output.bitsPerSample, 32);
        EXPECT_EQ(output.samples.getNumChannels(), testCase.channels);
        EXPECT_EQ(output.sampleRate, testCase.sampleRate);
        EXPECT_EQ(output.samples.getNumSamples(), input.samples.getNumSamples());
        // Guards the length comparison, which two empty buffers would also pass.
        EXPECT_GT(input.samples.getNumSamples(), 0);
    }
}

// Exact equality is a fair demand even of the 16-bit input, as a 32-bit float holds every 16-bit
// sample value without rounding. For the lossy Ogg row the comparison is between decoded samples,
// not with the signal before encoding.
TEST(RenderOutput, BypassGivesTheInputBitForBit)
{
    const ScratchFolder scratch;
    for (const auto& testCase : kLayoutCases)
    {
        SCOPED_TRACE(testCase.name);
        const auto input = readAudioFile(inputFixtures().*testCase.input);
        const auto output = render(scratch, inputFixtures().*testCase.input, {"--set", "bypass=1"});
        EXPECT_TRUE(test::bitIdentical(output.samples, input.samples));
    }
}

// With Mix at 0 the output is the dry path, and with Punch at 0 that path has no delay: the input
// comes back unchanged, from the first sample on, only if both values were set before prepareToPlay
// (otherwise the controls would still be gliding from their defaults).
TEST(RenderOutput, SettingsAreInForceFromTheFirstSample)
{
    const ScratchFolder scratch;
    const auto& file = inputFixtures().stereoWav;
    const auto input = readAudioFile(file);

    // The first pair of settings uses the plain form. The second must mean the same with the
    // option joined by an equals sign, a percent unit and an upper-case ID.
    EXPECT_TRUE(test::bitIdentical(render(scratch, file, {"--set", "mix=0", "--set", "punch=0"}).samples,
                                   input.samples));
    EXPECT_TRUE(test::bitIdentical(render(scratch, file, {"--set=mix=0%", "--set", "PUNCH=0"}).samples,
                                   input.samples));
    // The counter-check: with Punch left at its default the output must differ, so the two matches
    // above cannot come from a tool that merely copies its input.
    EXPECT_FALSE(test::bitIdentical(render(scratch, file, {"--set", "mix=0"}).samples, input.samples));
}

// Works with loose thresholds instead of exact samples, so the sound may be retuned without
// breaking the test as long as each control keeps a clear effect.
TEST(RenderOutput, CompressAndMixChangeTheOutput)
{
    const ScratchFolder scratch;
    const auto& file = inputFixtures().stereoWav;
    const auto input = readAudioFile(file);
    // Auto makeup is off in all three renders, since a gain that restores the lost level could
    // hide the drop that the RMS check looks for.
    const auto light = render(scratch, file, {"--set", "compress=0", "--set", "autoMakeup=off"});
    const auto heavy = render(scratch, file, {"--set", "compress=100", "--set", "autoMakeup=off"});
    const auto half =
        render(scratch, file, {"--set", "compress=100", "--set", "autoMakeup=off", "--set", "mix=50"});

    EXPECT_GT(maxDifference(light.samples, input.samples), 0.01f);
    EXPECT_GT(maxDifference(heavy.samples, light.samples), 0.05f);
    // A factor of 0.7 is about 3.1 dB, so full compression has to lower the level of the first
    // channel by more than that compared with none.
    EXPECT_LT(heavy.samples.getRMSLevel(0, 0, heavy.samples.getNumSamples()),
              0.7f * light.samples.getRMSLevel(0, 0, light.samples.getNumSamples()));
    EXPECT_GT(maxDifference(half.samples, heavy.samples), 0.01f);
}

// The reference uses the tool's default block size, and every other size must match it to the bit.
// State that is updated once per block instead of at fixed sample positions would show up here.
TEST(RenderOutput, BlockSizeDoesNotChangeTheResult)
{
    const ScratchFolder scratch;
    const auto& file = inputFixtures().stereoWav;
    const juce::StringArray settings{"--set", "compress=80", "--set", "crush=75", "--set", "punch=90"};
    const auto reference = render(scratch, file, settings);

    // The sizes run from one sample per call to 65536, and 1000 is there because it is no power of
    // two, so its block edges fall elsewhere than those of 64 or 512.
    for (const auto* blockSize : {"1", "64", "512", "1000", "65536"})
    {
        SCOPED_TRACE(blockSize);
        // Starts from a fresh copy each time, so only one --block-size reaches the tool per run.
        auto options = settings;
        options.addArray({"--block-size", blockSize});
        EXPECT_TRUE(test::bitIdentical(render(scratch, file, options).samples, reference.samples));
    }
}

// Mix is given as 90 and then as 40%, and the result must equal a single mix=40. The same command
// also writes the gain as -3dB, which must be read as plain -3.
TEST(RenderOutput, LaterSettingsWinAndValuesCanCarryTheirUnit)
{
    const ScratchFolder scratch;
    const auto& file = inputFixtures().monoWav;
    const auto expected = render(scratch, file, {"--set", "inputGain=-3", "--set", "mix=40"});

    EXPECT_TRUE(test::bitIdentical(
        render(scratch, file, {"--set", "mix=90", "--set", "inputGain=-3dB", "--set", "mix=40%"}).samples,
        expected.samples));
    // Shows that Mix 90 and Mix 40 sound different on this input, without which the match above
    // would not prove which of the two values won.
    EXPECT_FALSE(test::bitIdentical(
        render(scratch, file, {"--set", "inputGain=-3", "--set", "mix=90"}).samples, expected.samples));
}

// The last check puts mix=0 before --preset and punch=0 after it, and both must hold: the position
// of --set relative to --preset on the command line makes no difference.
TEST(RenderOutput, PresetByNameInAnyCaseOrByIndex)
{
    const ScratchFolder scratch;
    const auto& file = inputFixtures().stereoWav;
    const auto byName = render(scratch, file, {"--preset", "Parallel Smash"});

    // Without this check a tool that ignored --preset would pass the loop below, as all its
    // renders would be equal.
    EXPECT_FALSE(test::bitIdentical(byName.samples, render(scratch, file, {}).samples));
    // Index 1 must select the same preset as the name, so reordering the factory presets breaks
    // this test.
    for (const auto& options : {juce::StringArray{"--preset", "pARALLEL smash"},
                                juce::StringArray{"--preset", "1"}, juce::StringArray{"--preset=1"}})
    {
        SCOPED_TRACE(options.joinIntoString(" "));
        EXPECT_TRUE(test::bitIdentical(render(scratch, file, options).samples, byName.samples));
    }

    // Settings apply after the preset: Mix 0 and Punch 0 pass the input through, whatever the preset.
    EXPECT_TRUE(test::bitIdentical(
        render(scratch, file, {"--set", "mix=0", "--preset", "1", "--set", "punch=0"}).samples,
        readAudioFile(file).samples));
}

TEST(RenderOutput, ListPresetsPrintsEachIndexAndName)
{
    const auto run = runTool({"--list-presets"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.err.isEmpty());

    // The final newline is trimmed first, as it would otherwise count as one more, empty line.
    const auto lines = juce::StringArray::fromLines(run.out.trimEnd());
    // Indices run from 0 to 13. Adding or removing a factory preset means changing this count, and
    // the loop over presets in the real-time scenarios uses the same 14.
    ASSERT_EQ(lines.size(), 14);
    // Trimming the line allows for padding in front of one-digit indices, but the two spaces
    // between index and name are checked.
    EXPECT_EQ(lines[0].trim(), "0  Drum Punch");
    EXPECT_EQ(lines[7].trim(), "7  Drums - Snap Control");
    EXPECT_EQ(lines[13].trim(), "13  Master - Loud Glue");
}

TEST(RenderOutput, RelativePathsAndFileNamesStartingWithADash)
{
    const ScratchFolder scratch;
    ASSERT_TRUE(inputFixtures().monoWav.copyFileTo(scratch.file("-take 1.wav")));

    // The double dash ends the options, so the two names after it are taken as files although they
    // start with a dash. They are relative and resolve against the scratch folder, passed as the
    // working folder.
    const auto run = runTool({"--quiet", "--", "-take 1.wav", "-out.wav"}, scratch.get());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The mono fixture is one second at 44100 Hz, hence the 44100 samples expected here and in the
    // tests below.
    EXPECT_EQ(readAudioFile(scratch.file("-out.wav")).samples.getNumSamples(), 44100);
}

// Mode 0640 is chosen to be recognisable: under the common umask of 022 a newly created file would
// get 0644, so a replacement that did not copy the old mode would fail.
TEST(RenderOutput, ReplacesAnExistingOutputKeepingItsPermissionsAndLeavesNoTemporaryFile)
{
    const ScratchFolder scratch;
    const auto existing = scratch.file("out.wav");
    existing.replaceWithText("an older render");
    ::chmod(existing.getFullPathName().toRawUTF8(), 0640);
    const auto output = render(scratch, inputFixtures().monoWav, {});

    EXPECT_EQ(output.samples.getNumSamples(), 44100);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(existing.getFullPathName().toRawUTF8(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // Folders and hidden files count too, so a leftover under any name would raise the number
    // above 1.
    EXPECT_EQ(scratch.get().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

// Through a link the render replaces the file the link points to; the link stays a link.
TEST(RenderOutput, WritesThroughASymbolicLink)
{
    const ScratchFolder scratch;
    // The target sits in a subfolder, so link and file have different parent folders and the tool
    // cannot pass by working beside the link.
    const auto target = scratch.file("renders/take.wav");
    ASSERT_TRUE(target.create());
    // JUCE calls this on the target and takes the link's path as the argument.
    ASSERT_TRUE(target.createSymbolicLink(scratch.file("latest.wav"), true));

    render(scratch, inputFixtures().monoWav, {}, "latest.wav");

    // Replacing latest.wav itself by a rename would leave a regular file here and the old, empty
    // take.wav behind the link.
    EXPECT_TRUE(scratch.file("latest.wav").isSymbolicLink());
    EXPECT_EQ(readAudioFile(target).samples.getNumSamples(), 44100);
}

// Compares four runs: piped, on a terminal, on a terminal with -q, and on a terminal with a short
// input. The report belongs on stderr, leaving stdout empty when piped.
TEST(RenderOutput, ReportsTheRealtimeFactorAndShowsProgressOnlyOnATerminal)
{
    const ScratchFolder scratch;
    const auto longInput = scratch.file("long.wav");
    juce::WavAudioFormat wav;
    // 40 s at 8000 Hz is 320000 samples: long enough for the progress display, while the
    // one-second fixture at the end must finish without it.
    writeAudioFile(longInput, wav, makeTestSignal(1, 8000.0, 40.0), 8000.0, 16);
    const juce::StringArray files{longInput.getFullPathName(), scratch.file("out.wav").getFullPathName()};

    const auto piped = runTool(files);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_TRUE(piped.out.isEmpty());
    EXPECT_TRUE(piped.err.startsWith("Rendered 40.00 s of mono audio at 8000 Hz in ")) << piped.err;
    EXPECT_TRUE(piped.err.contains("x realtime")) << piped.err;
    EXPECT_FALSE(piped.err.contains("Rendering ["));

    const auto onTerminal = runToolOnTerminal(files);
    // The piped checks have already run at this point, so a machine without a pseudo-terminal
    // skips only the rest.
    if (onTerminal.exitCode == kNoTerminal)
        GTEST_SKIP() << "no pseudo-terminal on this machine";
    EXPECT_EQ(onTerminal.exitCode, 0);
    EXPECT_TRUE(onTerminal.out.contains("Rendering [")) << onTerminal.out;
    EXPECT_TRUE(onTerminal.out.contains("100%")) << onTerminal.out;
    // The report that went to stderr when piped is looked for in out here, because a terminal
    // shows both streams together.
    EXPECT_TRUE(onTerminal.out.contains("x realtime")) << onTerminal.out;

    auto quietFiles = files;
    quietFiles.add("-q");
    const auto quiet = runToolOnTerminal(quietFiles);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.out.isEmpty()) << quiet.out;

    const auto shortRun = runToolOnTerminal(
        {inputFixtures().monoWav.getFullPathName(), scratch.file("short.wav").getFullPathName()});
    EXPECT_FALSE(shortRun.out.contains("Rendering [")) << shortRun.out;
}

TEST(RenderOutput, HelpDescribesTheCommandLine)
{
    // --help must win over an unknown option placed before it and over an input that need not
    // exist.
    const auto run = runTool({"in.wav", "--bogus", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("usage: zororeva-vevu-render INPUT OUTPUT"));
    // Goes through the plugin's own parameter table, so a new parameter has to appear in the help
    // text as well.
    for (const auto& spec : kParameters)
        EXPECT_TRUE(run.out.contains(spec.id)) << spec.id;
}

// File names are UTF-8 bytes on the command line; read as Latin-1 they named files that do not exist.
TEST(RenderOutput, NonAsciiNamesForInputOutputAndWorkingFolder)
{
    const ScratchFolder scratch;
    // fromUTF8 is needed because JUCE's constructor from a plain char pointer expects ASCII.
    const auto folder = scratch.file(juce::String::fromUTF8("Séance – 録音"));
    ASSERT_TRUE(folder.createDirectory());
    const auto input = folder.getChildFile(juce::String::fromUTF8("Café déjà vu.wav"));
    ASSERT_TRUE(inputFixtures().monoWav.copyFileTo(input));

    for (const auto* name : {"Mix – final.wav", "ミックス最終版.wav", "Café – 録音 — v2.wav"})
    {
        SCOPED_TRACE(name);
        const auto output = folder.getChildFile(juce::String::fromUTF8(name));
        const auto absolute = runTool({input.getFullPathName(), output.getFullPathName(), "--quiet"});
        ASSERT_EQ(absolute.exitCode, 0) << absolute.err;
        EXPECT_EQ(readAudioFile(output).samples.getNumSamples(), 44100);
        // Removes the first result, so the relative run below cannot pass by leaving that file in
        // place.
        ASSERT_TRUE(output.deleteFile());

        // Here the non-ASCII folder reaches the tool as its working folder, and the arguments hold
        // only bare names.
        const auto relative = runTool({"--quiet", input.getFileName(), juce::String::fromUTF8(name)}, folder);
        ASSERT_EQ(relative.exitCode, 0) << relative.err;
        EXPECT_EQ(readAudioFile(output).samples.getNumSamples(), 44100);
    }

    const auto missing = runTool({folder.getChildFile(juce::String::fromUTF8("Übung.wav")).getFullPathName(),
                                  folder.getChildFile("out.wav").getFullPathName()});
    // The whole message is compared, so the name must also survive being printed back.
    EXPECT_EQ(missing.err, "zororeva-vevu-render: INPUT '" + folder.getFullPathName() + "/" +
                               juce::String::fromUTF8("Übung.wav") + "' does not exist\n");
}

// The temporary file's name must fit in the system's 255 bytes wherever OUTPUT's own name does.
TEST(RenderOutput, OutputNamesUpToTheSystemLimit)
{
    // Both names are close to the limit: 251 letters plus .wav make 255 bytes, and 125 accented
    // letters of two bytes each plus .wav make 254. A temporary name formed by adding a suffix to
    // either could be too long, and counting characters would misjudge the second.
    const ScratchFolder scratch;
    juce::String accents;
    for (int i = 0; i < 125; ++i)
        accents += juce::String::fromUTF8("é");

    for (const auto& name : {juce::String::repeatedString("a", 251) + ".wav", accents + ".wav"})
    {
        SCOPED_TRACE(name.getNumBytesAsUTF8());
        const auto output = scratch.file(name);
        const auto run =
            runTool({inputFixtures().monoWav.getFullPathName(), output.getFullPathName(), "--quiet"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(readAudioFile(output).samples.getNumSamples(), 44100);
        EXPECT_EQ(scratch.get().getNumberOfChildFiles(juce::File::findFiles, "*"), 1);
        // Cleared so that the count of one file also holds for the next name.
        ASSERT_TRUE(output.deleteFile());
    }
}
