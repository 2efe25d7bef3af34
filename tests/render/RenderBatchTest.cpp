// Many files at once with --out-dir, and the loudness report: each file comes out as its single-file
// render would, a bad file stops only itself, a batch that cannot work is refused before it starts, and
// the loudness figures are those of the standard's own test signals.
#include "RenderHarness.h"
#include "base/ProductInfo.h"
#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zoro;
#include <csignal>

namespace
{
// The tables below keep the two statuses apart: 2 is for a command line that contradicts itself or
// cannot be parsed, 1 for a well-formed one that meets a problem on disk, such as an --out-dir
// that does not exist.
constexpr int kRenderFailed = 1;
constexpr int kBadArguments = 2;

// The fixtures under names of their own, as a session's stems would be.
juce::Array<juce::File> stems(const ScratchFolder& scratch)
{
    const auto& fixtures = inputFixtures();
    // Pointers, so that the fixtures are referred to and not copied as objects. The base names all
    // differ, because a batch names each output after its input's base name and two equal ones
    // would be refused.
    const std::pair<const juce::File*, const char*> files[] = {{&fixtures.stereoWav, "kick.wav"},
                                                               {&fixtures.monoWav, "snare.wav"},
                                                               {&fixtures.stereoFlac, "overheads.flac"},
                                                               {&fixtures.monoAiff, "room.aiff"},
                                                               {&fixtures.stereoOgg, "vocal.ogg"}};
    juce::Array<juce::File> copies;
    for (const auto& [fixture, name] : files)
    {
        // The copies sit in a subfolder of their own, apart from the output folder: kick.wav is
        // already a .wav, so with --out-dir on the same folder it would be its own output.
        const auto copy = scratch.file("stems/" + juce::String(name));
        copy.getParentDirectory().createDirectory();
        fixture->copyFileTo(copy);
        copies.add(copy);
    }
    return copies;
}

juce::StringArray paths(const juce::Array<juce::File>& files)
{
    juce::StringArray result;
    for (const auto& file : files)
        result.add(file.getFullPathName());
    return result;
}

// The final newline is trimmed first because fromLines would turn it into an extra empty entry,
// and the callers count entries. Leading spaces survive, which the indented rows of the loudness
// table rely on.
juce::StringArray lines(const juce::String& text)
{
    return juce::StringArray::fromLines(text.trimEnd());
}

// Writes a 1 kHz sine, the same in both channels, as consecutive segments of {peak in dBFS,
// seconds}. A level of -20 becomes the amplitude 10^(-20/20) = 0.1. At 48 kHz one period is 48
// samples, so sample 12 falls exactly on the crest and the highest sample equals the nominal peak.
void writeSine(const juce::File& file, const std::vector<std::pair<double, double>>& segments)
{
    constexpr double rate = 48000.0;
    // Each segment is rounded down to whole samples here in the same way as in the filling loop,
    // so the buffer is filled exactly. Two segments of 20 s give 960,000 + 960,000 frames.
    int total = 0;
    for (const auto& segment : segments)
        total += (int)(segment.second * rate);
    juce::AudioBuffer<float> audio(2, total);
    // The sample index runs on across segments instead of restarting, so the phase is continuous
    // and a change of level adds no jump other than that of the level itself.
    int n = 0;
    for (const auto& [peakDb, seconds] : segments)
        for (int i = 0; i < (int)(seconds * rate); ++i, ++n)
            for (int channel = 0; channel < 2; ++channel)
                audio.setSample(channel, n,
                                (float)(std::pow(10.0, peakDb / 20.0) *
                                        std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * n / rate)));
    juce::WavAudioFormat wav;
    writeAudioFile(file, wav, audio, rate, 32);
}

// Text that does not parse gives a void var, and looking up a name in a void var gives void again,
// so a missing or broken report shows up as failed expectations on the values.
juce::var loadJson(const juce::File& file)
{
    return juce::JSON::parse(file.loadFileAsString());
}
} // namespace

TEST(RenderBatch, EachInputComesOutAsItsSingleFileRender)
{
    const ScratchFolder scratch;
    const auto inputs = stems(scratch);
    // The same settings go to the batch and to the single renders; a difference between the two
    // would make the comparison of samples meaningless.
    const juce::StringArray settings{"--set", "compress=70", "--set", "crush=40", "--block-size", "300"};
    scratch.file("out").createDirectory();

    // One job runs the files in turn, three run them side by side, and both must give the same
    // samples. The second pass writes into the folder the first one filled, so it also covers
    // replacing existing outputs.
    for (const auto* jobs : {"1", "3"})
    {
        SCOPED_TRACE(jobs);
        auto arguments = paths(inputs);
        arguments.addArray({"--out-dir", scratch.file("out").getFullPathName(), "--jobs", jobs});
        arguments.addArray(settings);
        const auto run = runTool(arguments);

        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.out.isEmpty());
        const auto printed = lines(run.err);
        // One line for each file and one summary after them: five inputs make six lines, with the
        // summary at index 5.
        ASSERT_EQ(printed.size(), inputs.size() + 1) << run.err;
        EXPECT_TRUE(printed[inputs.size()].startsWith("Rendered 5 of 5 files: 0:04 of audio in ")) << run.err;

        // The lines for the files are searched for anywhere in stderr instead of by index, so the
        // test does not depend on the order in which parallel jobs finish.
        for (const auto& input : inputs)
        {
            SCOPED_TRACE(input.getFileName());
            // The output takes the input's base name and the extension .wav whatever the input's
            // format: overheads.flac becomes out/overheads.wav.
            const auto output = scratch.file("out/" + input.getFileNameWithoutExtension() + ".wav");
            EXPECT_TRUE(run.err.contains("Rendered '" + input.getFullPathName() + "' to '" +
                                         output.getFullPathName() + "': "));

            // One file serves as the reference for every input in turn. It is rendered again and
            // read back within the same pass of the loop, and it lies outside the output folder.
            auto single = juce::StringArray{input.getFullPathName(),
                                            scratch.file("single.wav").getFullPathName(), "-q"};
            single.addArray(settings);
            ASSERT_EQ(runTool(single).exitCode, 0);
            // The decoded samples are compared, bit for bit and without a tolerance, not the bytes
            // of the files.
            EXPECT_TRUE(test::bitIdentical(readAudioFile(output).samples,
                                           readAudioFile(scratch.file("single.wav")).samples));
        }
    }
}

TEST(RenderBatch, OneBadFileStopsOnlyItself)
{
    const ScratchFolder scratch;
    // The two bad inputs stand between two good ones, so last.wav can only come out if the batch
    // goes on after a failure. They fail differently: noise.wav is there but unreadable,
    // missing.flac is not there at all.
    const auto good = inputFixtures().monoWav;
    scratch.file("stems").createDirectory();
    good.copyFileTo(scratch.file("stems/first.wav"));
    inputFixtures().garbage.copyFileTo(scratch.file("stems/noise.wav"));
    good.copyFileTo(scratch.file("stems/last.wav"));
    scratch.file("out").createDirectory();

    const auto run = runTool({scratch.file("stems/first.wav").getFullPathName(),
                              scratch.file("stems/noise.wav").getFullPathName(),
                              scratch.file("stems/missing.flac").getFullPathName(),
                              scratch.file("stems/last.wav").getFullPathName(), "--out-dir",
                              scratch.file("out").getFullPathName(), "--jobs", "2"});

    // One failed file is enough for a failing status, even though the others were rendered.
    EXPECT_EQ(run.exitCode, kRenderFailed);
    EXPECT_TRUE(run.err.contains("zororeva-vevu-render: INPUT '" +
                                 scratch.file("stems/noise.wav").getFullPathName() +
                                 "' is not an audio file this tool can read"))
        << run.err;
    EXPECT_TRUE(run.err.contains("zororeva-vevu-render: INPUT '" +
                                 scratch.file("stems/missing.flac").getFullPathName() + "' does not exist\n"))
        << run.err;
    // Each of the four files has its own line, rendered or failed, so the summary is at index 4.
    EXPECT_TRUE(lines(run.err)[4].startsWith("Rendered 2 of 4 files (2 failed): ")) << run.err;
    // All 44,100 frames of the input are there, so the good files are complete and not just
    // present.
    EXPECT_EQ(readAudioFile(scratch.file("out/first.wav")).samples.getNumSamples(), 44100);
    EXPECT_EQ(readAudioFile(scratch.file("out/last.wav")).samples.getNumSamples(), 44100);
    // Just the two good outputs: a failed file leaves neither an empty output nor a temporary one.
    EXPECT_EQ(scratch.file("out").getNumberOfChildFiles(juce::File::findFiles, "*"), 2);
}

// Everything that would go wrong for the batch as a whole is found before the first file is rendered.
TEST(RenderBatch, IsRefusedBeforeAnythingRuns)
{
    // One command line that must be refused, with the status and a part of the message it must
    // give. The messages leave out the scratch folder's path, which differs from run to run.
    struct Case
    {
        const char* name;
        std::vector<const char*> arguments; // "@x" is x in the case's folder
        int exitCode;
        const char* message;
    };
    // Root may write anywhere the permissions forbid; no one may create files in a process's folder.
    const Case cases[] = {
        {"no inputs", {"--out-dir", "@out"}, kBadArguments, "missing INPUT files; usage: "},
        {"--out-dir without a folder", {"@a.wav", "--out-dir"}, kBadArguments, "--out-dir needs a folder"},
        {"--out-dir missing", {"@a.wav", "--out-dir", "@nowhere"}, kRenderFailed, "nowhere' does not exist"},
        {"--out-dir a file", {"@a.wav", "--out-dir", "@a.wav"}, kRenderFailed, "a.wav' is not a folder"},
        {"--out-dir not writable",
         {"@a.wav", "--out-dir", "/proc/1"},
         kRenderFailed,
         "cannot write into --out-dir '/proc/1' ("},
        {"--out-dir twice",
         {"@a.wav", "--out-dir", "@out", "--out-dir=@out"},
         kBadArguments,
         "--out-dir given twice; give one folder"},
        {"the same file twice",
         {"@a.wav", "@b.wav", "@a.wav", "--out-dir", "@out"},
         kBadArguments,
         "a.wav' is the same file as INPUT '"},
        {"the same file through a link",
         {"@a.wav", "@link.wav", "--out-dir", "@out"},
         kBadArguments,
         "link.wav' is the same file as INPUT '"},
        {"an input that is its output",
         {"@b.wav", "@out/c.wav", "--out-dir", "@out"},
         kBadArguments,
         "out/c.wav' would be replaced by its own render; choose another --out-dir"},
        {"two inputs for one output, one of them there",
         {"@c.flac", "@out/c.wav", "--out-dir", "@out"},
         kBadArguments,
         "out/c.wav' would both be rendered to '"},
        {"an output that links to another input",
         {"@a.wav", "@to-a.flac", "--out-dir", "@out"},
         kBadArguments,
         "the render of INPUT '"},
        {"two inputs, one output name",
         {"@a.wav", "@other/a.flac", "--out-dir", "@out"},
         kBadArguments,
         "other/a.flac' would both be rendered to '"},
        {"--jobs 0",
         {"@a.wav", "--out-dir", "@out", "--jobs", "0"},
         kBadArguments,
         "--jobs must be a whole number of files from 1 to 256, not '0'"},
        {"--jobs negative", {"@a.wav", "--out-dir", "@out", "--jobs", "-4"}, kBadArguments, "not '-4'"},
        {"--jobs huge", {"@a.wav", "--out-dir", "@out", "--jobs=257"}, kBadArguments, "not '257'"},
        {"--jobs overflowing",
         {"@a.wav", "--out-dir", "@out", "--jobs", "99999999999999999999"},
         kBadArguments,
         "not '99999999999999999999'"},
        {"--jobs a word", {"@a.wav", "--out-dir", "@out", "--jobs", "all"}, kBadArguments, "not 'all'"},
        {"a report in a missing folder",
         {"@a.wav", "--out-dir", "@out", "--report-json", "@nowhere/r.json"},
         kRenderFailed,
         "cannot write the report '"},
        {"a report that is an input",
         {"@a.wav", "--out-dir", "@out", "--report-json", "@a.wav"},
         kBadArguments,
         "--report-json '"},
        {"a report that is a folder",
         {"@a.wav", "@b.wav", "--report-json", "@out"},
         kRenderFailed,
         "out' is a folder; give a file name"},
        {"several files without --out-dir",
         {"@a.wav", "@b.wav", "@c.flac"},
         kBadArguments,
         "or several INPUT files with --out-dir DIR"},
    };

    // Each case gets a new folder with the same contents, so no case can see what an earlier one
    // did.
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const ScratchFolder scratch;
        // The names are chosen to collide: a.wav and other/a.flac would both become out/a.wav, and
        // c.flac would become out/c.wav, which is also given as an input. The contents are the
        // same WAV data even under .flac names, as these runs are to be refused before any
        // rendering.
        for (const auto* name : {"a.wav", "b.wav", "c.flac", "other/a.flac", "other/c.flac", "out/c.wav"})
        {
            scratch.file(name).getParentDirectory().createDirectory();
            inputFixtures().monoWav.copyFileTo(scratch.file(name));
        }
        // The link is the argument and the file it points to is the object: link.wav leads to
        // a.wav. The two paths differ, so only a comparison of the files behind them finds the
        // duplicate.
        scratch.file("a.wav").createSymbolicLink(scratch.file("link.wav"), true);
        inputFixtures().monoWav.copyFileTo(scratch.file("to-a.flac"));
        // The render of to-a.flac would be named out/to-a.wav, which leads back to the input
        // a.wav. Writing through that link would overwrite an input of the same batch, although no
        // two names on the command line clash.
        scratch.file("a.wav").createSymbolicLink(scratch.file("out/to-a.wav"), true);
        // Taken after the links are made and before the tool starts, so that any difference later
        // comes from the run.
        const auto before = scratch.snapshot();

        juce::StringArray arguments;
        // Each literal becomes a String so that "@" can be replaced wherever it stands, not just
        // at the front: "--out-dir=@out" needs it in the middle.
        for (const juce::String argument : testCase.arguments)
            arguments.add(argument.replace("@", scratch.get().getFullPathName() + "/"));
        const auto run = runTool(arguments);

        EXPECT_EQ(run.exitCode, testCase.exitCode);
        EXPECT_TRUE(run.err.startsWith("zororeva-vevu-render: ")) << run.err;
        EXPECT_TRUE(run.err.contains(testCase.message)) << run.err;
        // The first newline is also the last character, so there is exactly one line. For empty
        // output both sides would be -1 and this would pass, but the expectation on the prefix
        // above would not.
        EXPECT_EQ(run.err.indexOfChar('\n'), run.err.length() - 1) << run.err;
        EXPECT_TRUE(scratch.snapshot() == before) << "files changed";
    }
}

// EBU Tech 3341 cases 1 and 2 (stereo 1 kHz sine at -23 and -33 dBFS peak read -23.0 and -33.0 LUFS,
// within 0.1 LU) and EBU Tech 3342 case 1 (-20 dBFS then -30 dBFS, 20 s each: a loudness range of 10 LU,
// within 1 LU). Bypassed, the output measures as the input.
TEST(RenderBatch, LoudnessFiguresOfTheStandardsTestSignals)
{
    // A test signal and the figures it must give. For a steady tone the loudness range is 0, since
    // nothing in it varies.
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> segments; // peak dBFS, seconds
        // In LUFS. For the two-level signal it follows from the mean power: (10^-2 + 10^-3) / 2 =
        // 0.0055, which is -22.6 dB. The quiet half counts because -30 lies above the relative
        // gate, 10 LU below that mean at about -32.6.
        double integrated;
        double tolerance;
        double range;
        double rangeTolerance;
    };
    const Case cases[] = {
        {"EBU Tech 3341 case 1", {{-23.0, 20.0}}, -23.0, 0.1, 0.0, 0.1},
        {"EBU Tech 3341 case 2", {{-33.0, 20.0}}, -33.0, 0.1, 0.0, 0.1},
        {"EBU Tech 3342 case 1", {{-20.0, 20.0}, {-30.0, 20.0}}, -22.6, 0.2, 10.0, 1.0},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const ScratchFolder scratch;
        writeSine(scratch.file("tone.wav"), testCase.segments);
        // With bypass on, one expected figure serves for both sides of the report. The run also
        // shows that -q does not suppress the table asked for with --report.
        const auto run =
            runTool({scratch.file("tone.wav").getFullPathName(), scratch.file("out.wav").getFullPathName(),
                     "-q", "--set", "bypass=1", "--report", "--report-json",
                     scratch.file("report.json").getFullPathName()});
        ASSERT_EQ(run.exitCode, 0) << run.err;

        // This copies the var, which shares ownership of the object it holds, so it stays valid
        // after the temporary returned by loadJson is gone.
        const auto file = loadJson(scratch.file("report.json"))["files"][0];
        for (const auto* side : {"input", "output"})
        {
            SCOPED_TRACE(side);
            EXPECT_NEAR((double)file[side]["integratedLufs"], testCase.integrated, testCase.tolerance);
            EXPECT_NEAR((double)file[side]["loudnessRangeLu"], testCase.range, testCase.rangeTolerance);
            // The first segment is the loudest in each case, so its level is the peak of the whole
            // file: -20 for the signal that drops to -30.
            EXPECT_NEAR((double)file[side]["samplePeakDbfs"], testCase.segments.front().first, 0.01);
            // A true peak is an estimate of the waveform between the samples, hence the wider
            // tolerance than for the sample peak.
            EXPECT_NEAR((double)file[side]["truePeakDbtp"], testCase.segments.front().first, 0.1);
        }
        // Exactly zero and not merely near it, as input and output must measure the same.
        EXPECT_EQ((double)file["change"]["integratedLu"], 0.0);

        const auto table = lines(run.out);
        // The rows are addressed by index below, so the table's size is settled first: the title
        // is row 0 and integrated loudness is row 2.
        ASSERT_EQ(table.size(), 6) << run.out;
        EXPECT_EQ(table[0], "tone.wav -> out.wav");
        EXPECT_TRUE(table[2].startsWith("  integrated loudness (LUFS)")) << run.out;
        // Taken from the report instead of the expected value, so that a permitted deviation, such
        // as -23.06 for -23.0, does not make the table's text differ.
        const auto integrated = juce::String((double)file["input"]["integratedLufs"], 1);
        // The row ends with input, output and change, as in "-22.6    -22.6      0.0". The spacing
        // fits figures of five characters, which all three cases give.
        EXPECT_TRUE(table[2].endsWith(integrated + "    " + integrated + "      0.0")) << run.out;
    }
}

TEST(RenderBatch, JsonReportHoldsTheSettingsAndEveryFile)
{
    // Three inputs take three different ways through the report: one with ordinary figures, one
    // that fails and one whose loudness has no value.
    const ScratchFolder scratch;
    scratch.file("stems").createDirectory();
    writeSine(scratch.file("stems/tone.wav"), {{-12.0, 3.0}});
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> silence(1, 48000);
    // A new AudioBuffer does not promise zeroed samples, so the silence has to be made.
    silence.clear();
    writeAudioFile(scratch.file("stems/silence.wav"), wav, silence, 48000.0, 16);
    inputFixtures().garbage.copyFileTo(scratch.file("stems/noise.wav"));
    scratch.file("out").createDirectory();
    // The report goes into the output folder over an older file, so replacing it is tested too,
    // and it counts among the files there.
    const auto report = scratch.file("out/report.json");
    report.replaceWithText("an older report");

    // The preset's name is given in lower case and must still be found. The --set options then
    // change two of its values, and -q without --report leaves stdout empty.
    const auto run = runTool(
        {scratch.file("stems/tone.wav").getFullPathName(), scratch.file("stems/noise.wav").getFullPathName(),
         scratch.file("stems/silence.wav").getFullPathName(), "--out-dir",
         scratch.file("out").getFullPathName(), "--preset", "parallel smash", "--set", "crush=44", "--set",
         "autoMakeup=off", "--report-json", report.getFullPathName(), "-q"});
    EXPECT_EQ(run.exitCode, kRenderFailed);
    EXPECT_TRUE(run.out.isEmpty()) << run.out;
    // These are tone.wav, silence.wav and report.json; the failed noise.wav adds none.
    EXPECT_EQ(scratch.file("out").getNumberOfChildFiles(juce::File::findFiles, "*"), 3)
        << "a file was left behind";

    const auto json = loadJson(report);
    EXPECT_EQ(json["tool"].toString(), "zororeva-vevu-render");
    EXPECT_EQ(json["version"].toString(), ProductInfo::kVersion);

    const auto settings = json["settings"];
    // The report names the preset by index and by its proper spelling, not as it was typed.
    EXPECT_EQ((int)settings["preset"]["index"], 1);
    EXPECT_EQ(settings["preset"]["name"].toString(), "Parallel Smash");
    // No --block-size was given, so the report must state the value used by default.
    EXPECT_EQ((int)settings["blockSize"], 512);
    // Every parameter has to be listed, including those that neither the preset name nor --set
    // mentions on the command line, so that the settings can be read from the report alone.
    for (const auto& spec : kParameters)
        EXPECT_TRUE(settings["parameters"].hasProperty(spec.id)) << spec.id;
    EXPECT_EQ((double)settings["parameters"]["crush"], 44.0);
    // A switch is reported as a boolean, so "off" on the command line comes back as false, while
    // crush above is a number.
    EXPECT_FALSE((bool)settings["parameters"]["autoMakeup"]);
    EXPECT_TRUE(settings["parameters"]["bypass"].isBool());

    EXPECT_EQ((int)json["summary"]["files"], 3);
    EXPECT_EQ((int)json["summary"]["rendered"], 2);
    EXPECT_EQ((int)json["summary"]["failed"], 1);

    const auto* files = json["files"].getArray();
    // getArray gives null for anything but an array, and the elements are used by index below, so
    // both assertions must stop the test before that.
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->size(), 3);
    // The entries follow the order of the command line. These references point into the array held
    // by json, which therefore has to outlive them.
    const auto& tone = (*files)[0];
    EXPECT_EQ(tone["status"].toString(), "rendered");
    EXPECT_EQ(tone["input"]["path"].toString(), scratch.file("stems/tone.wav").getFullPathName());
    EXPECT_EQ(tone["output"]["path"].toString(), scratch.file("out/tone.wav").getFullPathName());
    EXPECT_EQ((int)tone["channels"], 2);
    EXPECT_EQ((double)tone["sampleRate"], 48000.0);
    // 3 s at 48,000 Hz.
    EXPECT_EQ((juce::int64)tone["frames"], 144000);
    // The slack is just enough for figures rounded to two decimals one by one: -12.004 to -9.996
    // is a change of 2.008, reported as 2.01, while the rounded ends differ by 2.00.
    EXPECT_NEAR((double)tone["change"]["integratedLu"],
                (double)tone["output"]["integratedLufs"] - (double)tone["input"]["integratedLufs"], 0.011);

    const auto& noise = (*files)[1];
    EXPECT_EQ(noise["status"].toString(), "failed");
    EXPECT_TRUE(noise["error"].toString().contains("noise.wav' is not an audio file"))
        << noise["error"].toString();
    // For a file that could not be read the figure is absent altogether.
    EXPECT_FALSE(noise["input"].hasProperty("integratedLufs"));

    // Silence has no integrated loudness and no peak in decibels.
    const auto& quiet = (*files)[2];
    // A JSON null is read as void. A number here, such as a very low floor, would look like a
    // measurement.
    EXPECT_TRUE(quiet["input"]["integratedLufs"].isVoid());
    EXPECT_TRUE(quiet["input"]["truePeakDbtp"].isVoid());
    EXPECT_TRUE(quiet["change"]["integratedLu"].isVoid());
    // The range does have a value for silence, and it is zero.
    EXPECT_EQ((double)quiet["input"]["loudnessRangeLu"], 0.0);
}

// The single-file form reports its one file too, also when it fails.
TEST(RenderBatch, JsonReportOfASingleFileThatFailed)
{
    const ScratchFolder scratch;
    const auto report = scratch.file("report.json");
    // Two plain file names and no --out-dir, which is the single-file form.
    const auto run =
        runTool({inputFixtures().garbage.getFullPathName(), scratch.file("out.wav").getFullPathName(),
                 "--report-json", report.getFullPathName()});

    EXPECT_EQ(run.exitCode, kRenderFailed);
    const auto json = loadJson(report);
    EXPECT_EQ((int)json["summary"]["failed"], 1);
    EXPECT_EQ(json["files"][0]["status"].toString(), "failed");
    // The text after the tool's name on stderr must be the report's error and one newline, so both
    // places give the same message and stderr holds nothing else.
    EXPECT_EQ(json["files"][0]["error"].toString() + "\n", run.err.fromFirstOccurrenceOf(": ", false, false));
}

// Ctrl-C in the middle of a batch: the files finished stay, the one under way and those not begun are
// left as they were, and no temporary file remains.
TEST(RenderBatch, AnInterruptKeepsTheFinishedFilesAndRemovesTemporaryOnes)
{
    const ScratchFolder scratch;
    scratch.file("stems").createDirectory();
    scratch.file("out").createDirectory();
    juce::WavAudioFormat wav;
    // 400 frames each, so a.wav and b.wav are done almost at once; d.wav is the one that must not
    // be reached.
    for (const auto* name : {"a.wav", "b.wav", "d.wav"})
        writeAudioFile(scratch.file("stems").getChildFile(name), wav, makeTestSignal(1, 8000.0, 0.05), 8000.0,
                       16);
    // 300 s at 8 kHz are 2,400,000 frames, and with a block size of 1 as many blocks, which keeps
    // this render going long enough to be interrupted.
    writeAudioFile(scratch.file("stems/c.wav"), wav, makeTestSignal(1, 8000.0, 300.0), 8000.0, 16);
    // Counts every file in the folder, temporary ones included, and looks afresh at each call.
    const auto countOutputs = [&scratch]
    { return scratch.file("out").getNumberOfChildFiles(juce::File::findFiles, "*"); };

    const ScratchFolder logs;
    juce::StringArray arguments;
    for (const auto* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        arguments.add(scratch.file("stems").getChildFile(name).getFullPathName());
    // A single job takes the files in the order given, so c.wav is under way only once a.wav and
    // b.wav are finished.
    arguments.addArray(
        {"--out-dir", scratch.file("out").getFullPathName(), "--jobs", "1", "--block-size", "1"});
    const auto process = startTool(arguments, logs.file("stdout"), logs.file("stderr"));
    // This must come before the kill below: a process ID of 0 or -1 would send the signal to a
    // whole group of processes, the test's own among them.
    ASSERT_GT(process, 0);
    // Waits for at most 2000 times 5 ms, about 10 s, and goes on as soon as a third file appears.
    for (int wait = 0; wait < 2000 && countOutputs() < 3; ++wait)
        juce::Thread::sleep(5);
    // Two finished outputs and the unfinished file of c.wav. Only in this state does the signal
    // arrive in the middle of a render.
    ASSERT_EQ(countOutputs(), 3) << "the long render never started";
    ::kill(process, SIGINT);

    // 128 plus 2, the number of SIGINT, as shells report an interrupted command.
    EXPECT_EQ(waitForExit(process), 130);
    // Only the end is compared, because the lines for the two finished files come before it.
    EXPECT_TRUE(logs.file("stderr").loadFileAsString().endsWith(
        "zororeva-vevu-render: interrupted; 2 of 4 files were rendered, the others were left as they were\n"))
        << logs.file("stderr").loadFileAsString();
    EXPECT_TRUE(scratch.file("out/a.wav").existsAsFile());
    EXPECT_TRUE(scratch.file("out/b.wav").existsAsFile());
    // Together with the two names above, this shows that the temporary file of c.wav is gone and
    // d.wav was not begun.
    EXPECT_EQ(countOutputs(), 2);
}

TEST(RenderBatch, OnATerminalOneLineShowsTheFilesAndTheAudioDone)
{
    const ScratchFolder scratch;
    const auto inputs = stems(scratch);
    scratch.file("out").createDirectory();
    auto arguments = paths(inputs);
    arguments.addArray(
        {"--out-dir", scratch.file("out").getFullPathName(), "--jobs", "2", "--block-size", "4"});

    const auto run = runToolOnTerminal(arguments);
    // Tested before anything else, since without a terminal there is no output to judge.
    if (run.exitCode == kNoTerminal)
        GTEST_SKIP() << "no pseudo-terminal on this machine";
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(run.out.contains("Rendering [")) << run.out;
    EXPECT_TRUE(run.out.contains("5/5 files, 0:04 of 0:04 audio")) << run.out;
    // The quotation mark matters: it tells the line for one file, "Rendered '...'", from the
    // summary "Rendered 5 of 5", which must still appear.
    EXPECT_FALSE(run.out.contains("Rendered '")) << run.out;
    EXPECT_TRUE(run.out.contains("Rendered 5 of 5 files: ")) << run.out;
}
