// The standalone app's settings-file check: every file that took the app down, hung it or was overwritten
// at its next quit is caught, a real file and files at every limit pass (and JUCE reads them), and whatever
// is not a regular file is never opened.
#include "standalone/StandaloneSettingsCheck.h"
#include "ScratchFolder.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zoro;

namespace
{
using Result = SettingsFileCheck::Result;

// Wraps entries in the document that JUCE's PropertiesFile writes, with PROPERTIES as its root.
// The entries go in unescaped, so a case can plant malformed or deeply nested markup.
juce::String settingsWith(const juce::String& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + entries + "</PROPERTIES>\n";
}

// JUCE's Base64 text starts with the decoded length in bytes and a dot, so "-1.AAAA" claims a
// length of -1 ahead of four characters of data.
juce::String stateEntry(const juce::String& base64)
{
    return "  <VALUE name=\"filterState\" val=\"" + base64 + "\"/>\n";
}

// What the app writes: the processor's state block, the window position, an audio set-up with a MIDI
// input (the deepest the file nests) and the input mute.
juce::String realSettings()
{
    // The state comes from a live processor, so this sample follows the parameters the plug-in has
    // now.
    ZororevaVevuAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return settingsWith(stateEntry(state.toBase64Encoding()) +
                        "  <VALUE name=\"windowX\" val=\"194\"/>\n"
                        "  <VALUE name=\"windowY\" val=\"328\"/>\n"
                        "  <VALUE name=\"audioSetup\">\n"
                        "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                        "audioInputDeviceName=\"system\" audioDeviceRate=\"48000.0\">\n"
                        "      <MIDIINPUT identifier=\"128:0\"/>\n"
                        "    </DEVICESETUP>\n"
                        "  </VALUE>\n"
                        "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n");
}

juce::String entries(int count)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text << "<VALUE name=\"k" << i << "\" val=\"\"/>";
    return settingsWith(text);
}

// An audio set-up entry whose element nests to the given depth of the whole file.
juce::String nestedTo(int depth)
{
    // PROPERTIES and VALUE are the first two levels, so nestedTo(5) adds three nested elements.
    const auto levels = depth - 2;
    return settingsWith("<VALUE name=\"audioSetup\">" + juce::String::repeatedString("<a>", levels) +
                        juce::String::repeatedString("</a>", levels) + "</VALUE>");
}

// A sound file padded with a comment to exactly the given size.
juce::String sizedTo(juce::int64 bytes)
{
    const auto start = juce::String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><!--");
    const auto end = juce::String("--></PROPERTIES>\n");
    // All the text is ASCII, so characters count as bytes. The filler takes what the two ends
    // leave over; the size asked for must be at least theirs and fit an int.
    return start + juce::String::repeatedString("x", (int)bytes - start.length() - end.length()) + end;
}

juce::File realPath(const juce::File& file)
{
    // realpath needs room for PATH_MAX bytes. It fails for a missing file or a loop of links, and
    // the result is then an empty File.
    char resolved[PATH_MAX];
    return ::realpath(file.getFullPathName().toRawUTF8(), resolved) != nullptr
               ? juce::File(juce::String::fromUTF8(resolved))
               : juce::File();
}

// Members are initialised in the order they are declared, and folder is taken from scratch and
// settings from folder, so they can't be reordered. The settings file is only named here; each
// test decides what stands at that path.
struct Fixture
{
    test::ScratchFolder scratch{"zoro-settings-check"};
    juce::File folder = scratch.get();
    juce::File settings = folder.getChildFile("Zororeva Vevu.settings");

    // A file in the folder as the system names it, links followed: how the check reports files.
    juce::File real(const juce::String& name) const { return realPath(folder).getChildFile(name); }
};

// A fatal assertion needs a function returning void, and it leaves only this helper: the calling
// test runs on with the failure recorded.
void write(const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE(file.replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// Writes by size, not up to a terminator, so zero bytes inside the string reach the file, as the
// Utf16 case needs.
void writeBytes(const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
}

// Stores the target as given. It may not exist, and a relative one counts from the link's own
// folder.
void link(const juce::String& target, const juce::File& linkFile)
{
    ASSERT_EQ(::symlink(target.toRawUTF8(), linkFile.getFullPathName().toRawUTF8()), 0);
}

struct Case
{
    // Becomes part of the test's name, so it takes letters and digits and must be unique within
    // its instantiation.
    const char* name;
    // Puts something in the settings file's place; returns the file the check must report.
    std::function<juce::File(const Fixture&)> make;
    Result expected;
};

// A settings file holding the given text, reported under its own name.
std::function<juce::File(const Fixture&)> holding(std::function<juce::String()> text)
{
    // The text is made when the test runs, not when the list of cases is built, so the processor
    // and the very large strings exist only for the test that needs them. Captured by value
    // because the lambda outlives this call.
    return [text](const Fixture& f)
    {
        write(f.settings, text());
        return f.real(f.settings.getFileName());
    };
}

std::function<juce::File(const Fixture&)> holdingBytes(std::function<std::string()> bytes)
{
    return [bytes](const Fixture& f)
    {
        writeBytes(f.settings, bytes());
        return f.real(f.settings.getFileName());
    };
}

std::function<juce::File(const Fixture&)> linkTo(juce::String target)
{
    // Expects the target itself to be reported, so it must be an absolute path that is not a link.
    return [target](const Fixture& f)
    {
        link(target, f.settings);
        return juce::File(target);
    };
}

// GoogleTest finds this through the namespace of Case and prints the name; otherwise it would dump
// the struct's bytes.
void PrintTo(const Case& settingsCase, std::ostream* stream)
{
    *stream << settingsCase.name;
}

class SettingsFileCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(SettingsFileCases, AreJudgedAsTheAppMustTreatThem)
{
    const Fixture fixture;
    ASSERT_TRUE(fixture.folder.isDirectory());
    // Has to come before the check: it puts something at the path and tells which file the check
    // must name, which for a link to an existing file is the one at its end.
    const auto expectedFile = GetParam().make(fixture);

    const auto check = checkSettingsFile(fixture.settings);
    EXPECT_EQ(check.result, GetParam().expected);
    EXPECT_EQ(check.file.getFullPathName(), expectedFile.getFullPathName());
}

// The state length is tried at this limit and one above. 2147483648 is the first value beyond a
// signed 32-bit integer, and 4000000000 would wrap round to -294967296 in one. "AAAA" has no dot
// and thus no length, so JUCE has nothing to allocate and the file counts as sound.
const auto kMax = SettingsFileCheck::kMaxStateBlockBytes;

// Nesting, entries and size each come as a pair, at the limit and one above, built from the
// check's own constants so that the cases follow a changed limit. An empty file counts as absent,
// not damaged. The Utf16 bytes are passed with their length, 10, because a plain literal would end
// at its first zero. The truncated sequence holds two bytes of a three-byte UTF-8 character,
// followed by a quote.
INSTANTIATE_TEST_SUITE_P(
    Contents, SettingsFileCases,
    ::testing::Values(
        Case{"RealFile", holding(realSettings), Result::sound},
        Case{"RealFileAfterAByteOrderMark",
             holdingBytes([] { return "\xef\xbb\xbf" + realSettings().toStdString(); }), Result::sound},
        Case{"Empty", holding([] { return juce::String(); }), Result::absent},
        Case{"NegativeStateLength", holding([] { return settingsWith(stateEntry("-1.AAAA")); }),
             Result::badStateLength},
        Case{"StateLengthAbove2To31", holding([] { return settingsWith(stateEntry("4000000000.AAAA")); }),
             Result::badStateLength},
        Case{"StateLength2To31", holding([] { return settingsWith(stateEntry("2147483648.AAAA")); }),
             Result::badStateLength},
        Case{"StateLengthAtTheLimit",
             holding([] { return settingsWith(stateEntry(juce::String(kMax) + ".AAAA")); }), Result::sound},
        Case{"StateLengthAboveTheLimit",
             holding([] { return settingsWith(stateEntry(juce::String(kMax + 1) + ".AAAA")); }),
             Result::badStateLength},
        Case{"StateWithoutALength", holding([] { return settingsWith(stateEntry("AAAA")); }), Result::sound},
        Case{"NestedFiftyThousandLevels", holding([] { return nestedTo(50000); }), Result::tooDeep},
        Case{"NestedToTheLimit", holding([] { return nestedTo(SettingsFileCheck::kMaxNesting); }),
             Result::sound},
        Case{"NestedBeyondTheLimit", holding([] { return nestedTo(SettingsFileCheck::kMaxNesting + 1); }),
             Result::tooDeep},
        Case{"EntriesToTheLimit", holding([] { return entries(SettingsFileCheck::kMaxEntries); }),
             Result::sound},
        Case{"EntriesBeyondTheLimit", holding([] { return entries(SettingsFileCheck::kMaxEntries + 1); }),
             Result::tooManyEntries},
        Case{"SizeAtTheLimit", holding([] { return sizedTo(SettingsFileCheck::kMaxFileBytes); }),
             Result::sound},
        Case{"SizeBeyondTheLimit", holding([] { return sizedTo(SettingsFileCheck::kMaxFileBytes + 1); }),
             Result::tooLarge},
        Case{"NotXml", holding([] { return juce::String("window at 194, 328\n"); }), Result::notSettings},
        Case{"AnotherDocument",
             holding([] { return juce::String("<?xml version=\"1.0\"?>\n<SETTINGS/>\n"); }),
             Result::notSettings},
        Case{"Truncated", holding([] { return realSettings().substring(0, realSettings().length() / 2); }),
             Result::notSettings},
        // JUCE reads an entry's element by writing it back as one line, and crashes where text comes before
        // an element with long attributes.
        Case{"TextBeforeAnElementInAnEntry",
             holding(
                 []
                 {
                     return settingsWith("<VALUE name=\"audioSetup\"><DEVICESETUP>text<DEVICESETUP "
                                         "deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                         "audioInputDeviceName=\"system\"/></DEVICESETUP></VALUE>");
                 }),
             Result::notSettings},
        // JUCE's binary settings format, which the app never writes: JUCE would read it and write XML over
        // it.
        Case{"BinaryFormat", holdingBytes([] { return std::string("PROP\x7f\x7f\x7f\x7f"); }),
             Result::notSettings},
        Case{"Utf16", holdingBytes([] { return std::string("\xff\xfe<\0P\0/\0>\0", 10); }), Result::notUtf8},
        Case{"TruncatedUtf8Sequence",
             holdingBytes([] { return "<PROPERTIES><VALUE name=\"a\xe2\x82\"/></PROPERTIES>"; }),
             Result::notUtf8}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Here it matters what kind of thing stands at the path, or where a link leads. Where the path
// resolves, the expected file is the resolved one; with no file or a loop of links it is the
// settings path itself.
INSTANTIATE_TEST_SUITE_P(
    Places, SettingsFileCases,
    ::testing::Values(Case{"NoFile", [](const Fixture& f) { return f.settings; }, Result::absent},
                      Case{"Fifo",
                           [](const Fixture& f)
                           {
                               // Opening a FIFO for reading normally blocks until a writer comes,
                               // so a check that did so would hang this test rather than fail it.
                               EXPECT_EQ(::mkfifo(f.settings.getFullPathName().toRawUTF8(), 0600), 0);
                               return f.real(f.settings.getFileName());
                           },
                           Result::notAFile},
                      Case{"Folder",
                           [](const Fixture& f)
                           {
                               // EXPECT rather than ASSERT, since a fatal assertion can't be used
                               // in a lambda that returns a value.
                               EXPECT_TRUE(f.settings.createDirectory());
                               return f.real(f.settings.getFileName());
                           },
                           Result::notAFile},
                      Case{"LinkToTheZeroDevice", linkTo("/dev/zero"), Result::notAFile},
                      Case{"LinkToTheNullDevice", linkTo("/dev/null"), Result::notAFile},
                      Case{"LinkToARealFile",
                           [](const Fixture& f)
                           {
                               write(f.folder.getChildFile("dotfile"), realSettings());
                               link(f.folder.getChildFile("dotfile").getFullPathName(), f.settings);
                               return f.real("dotfile");
                           },
                           Result::sound},
                      Case{"LinkToADamagedFile",
                           [](const Fixture& f)
                           {
                               // The verdict must come from the linked file's content, and the
                               // report must name that file rather than the link.
                               write(f.folder.getChildFile("dotfile"), settingsWith(stateEntry("-1.AAAA")));
                               link(f.folder.getChildFile("dotfile").getFullPathName(), f.settings);
                               return f.real("dotfile");
                           },
                           Result::badStateLength},
                      Case{"RelativeLinkToARelativeLink",
                           [](const Fixture& f)
                           {
                               EXPECT_TRUE(f.folder.getChildFile("store/real").createDirectory());
                               write(f.folder.getChildFile("store/real/dotfile"), realSettings());
                               // Each relative target counts from the folder of its own link:
                               // "real/dotfile" from store, "store/link" from the scratch folder.
                               // Taken from the scratch folder instead, the second hop would look
                               // for a real/dotfile that isn't there.
                               link("real/dotfile", f.folder.getChildFile("store/link"));
                               link("store/link", f.settings);
                               return f.real("store/real/dotfile");
                           },
                           Result::sound},
                      Case{"LinkToNothingYet",
                           [](const Fixture& f)
                           {
                               // Neither store nor a file in it exists, yet the check must name
                               // the place the link points to.
                               link("store/dotfile", f.settings);
                               return f.folder.getChildFile("store/dotfile");
                           },
                           Result::absent},
                      Case{"LoopOfLinks",
                           [](const Fixture& f)
                           {
                               // The two links point at each other, so no file can be resolved.
                               // The expected verdict is something that isn't a file, not an
                               // absent one.
                               link("other", f.settings);
                               link(f.settings.getFileName(), f.folder.getChildFile("other"));
                               return f.settings;
                           },
                           Result::notAFile}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The limits leave room for JUCE's own reading: a file at all of them at once is read whole, and the state
// decoded as the standalone wrapper decodes it.
TEST(SettingsFileLimits, LeaveFilesThatJuceReads)
{
    const Fixture fixture;
    juce::String text;
    // Two fewer than the limit, as the state entry and the audio set-up bring the count to exactly
    // kMaxEntries.
    for (int i = 0; i < SettingsFileCheck::kMaxEntries - 2; ++i)
        text << "<VALUE name=\"k" << i << "\" val=\"\"/>";
    // Declares the largest allowed length with only four characters behind it: JUCE sizes the
    // block from the declared length, so a short text is enough to ask for the full allocation.
    text << stateEntry(juce::String(SettingsFileCheck::kMaxStateBlockBytes) + ".AAAA");
    text << "<VALUE name=\"audioSetup\">"
         << juce::String::repeatedString("<a>", SettingsFileCheck::kMaxNesting - 2)
         << juce::String::repeatedString("</a>", SettingsFileCheck::kMaxNesting - 2) << "</VALUE>";
    write(fixture.settings, settingsWith(text));
    // Fatal, because JUCE's reading is worth checking only for a file that passed.
    ASSERT_EQ(checkSettingsFile(fixture.settings).result, Result::sound);

    juce::PropertiesFile settings(fixture.settings, {});
    EXPECT_EQ(settings.getAllProperties().size(), SettingsFileCheck::kMaxEntries);
    juce::MemoryBlock state;
    EXPECT_TRUE(state.fromBase64Encoding(settings.getValue("filterState")));
    EXPECT_EQ(state.getSize(), (size_t)SettingsFileCheck::kMaxStateBlockBytes);
}

// JUCE looks for the root element in a settings file's first 8192 bytes and reads nothing when its start
// tag does not end within them: such a file would be written over unread at the next quit.
TEST(SettingsFileLimits, RootElementBeyondJucesLookAheadIsDamaged)
{
    const Fixture fixture;
    // As long as the look-ahead itself, so it pushes the end of the root's start tag past it from
    // any of three places: the XML declaration, a comment before the root, or the root's own
    // attribute.
    const auto padding = juce::String::repeatedString(" ", 8192);
    const juce::String cases[] = {
        "<?xml version=\"1.0\"" + padding + "?>\n<PROPERTIES>" + stateEntry("AAAA") + "</PROPERTIES>\n",
        "<!--" + padding + "-->\n<PROPERTIES>" + stateEntry("AAAA") + "</PROPERTIES>\n",
        "<PROPERTIES note=\"" + padding + "\">" + stateEntry("AAAA") + "</PROPERTIES>\n",
    };
    for (const auto& text : cases)
    {
        write(fixture.settings, text);
        // Confirms JUCE's own behaviour next to the check's verdict, so a JUCE that looked further
        // would show up here.
        EXPECT_FALSE(juce::PropertiesFile(fixture.settings, {}).isValidFile());
        EXPECT_EQ(checkSettingsFile(fixture.settings).result, Result::notSettings) << text.substring(0, 40);
    }

    // The same padding after the root's start tag does no harm: its position matters, not the
    // file's length.
    write(fixture.settings,
          settingsWith(stateEntry("AAAA") + "<VALUE name=\"note\" val=\"" + padding + "\"/>"));
    EXPECT_TRUE(juce::PropertiesFile(fixture.settings, {}).isValidFile());
    EXPECT_EQ(checkSettingsFile(fixture.settings).result, Result::sound)
        << "a long file with its root in front";
}

TEST(MovingADamagedFileAside, KeepsEveryEarlierCopy)
{
    const Fixture fixture;
    const auto expectedNames = {".damaged", ".damaged-2", ".damaged-3"};
    int copy = 0;
    for (const auto* suffix : expectedNames)
    {
        // Numbered content lets the second loop tell the copies apart.
        const auto content = "damaged " + juce::String(++copy);
        write(fixture.settings, content);
        const auto aside = moveDamagedFileAside(fixture.settings);
        EXPECT_EQ(aside.getFullPathName(), fixture.settings.getFullPathName() + suffix);
        EXPECT_FALSE(fixture.settings.exists());
    }

    // Read back only after all three moves, so a move that replaced an earlier copy would be
    // noticed.
    copy = 0;
    for (const auto* suffix : expectedNames)
        EXPECT_EQ(juce::File(fixture.settings.getFullPathName() + suffix).loadFileAsString(),
                  "damaged " + juce::String(++copy));
}

TEST(MovingADamagedFileAside, LeavesTheFileWhereItIsWhenEveryNameIsTaken)
{
    const Fixture fixture;
    write(fixture.settings, "damaged");
    write(juce::File(fixture.settings.getFullPathName() + ".damaged"), "earlier");
    // Together with ".damaged" this takes kMaxDamagedCopies names in all.
    for (int copy = 2; copy <= kMaxDamagedCopies; ++copy)
        write(juce::File(fixture.settings.getFullPathName() + ".damaged-" + juce::String(copy)), "earlier");

    // An empty File means nothing was moved. The original keeps its content, and the count of all
    // copies plus the original shows that no further name was made up.
    EXPECT_EQ(moveDamagedFileAside(fixture.settings), juce::File());
    EXPECT_EQ(fixture.settings.loadFileAsString(), "damaged");
    EXPECT_EQ(fixture.folder.getNumberOfChildFiles(juce::File::findFiles), kMaxDamagedCopies + 1);
}

TEST(MovingADamagedFileAside, FailsForAFileThatIsNotThere)
{
    const Fixture fixture;
    // A missing file gives the same empty result and must leave nothing behind in the folder.
    EXPECT_EQ(moveDamagedFileAside(fixture.settings), juce::File());
    EXPECT_EQ(fixture.folder.getNumberOfChildFiles(juce::File::findFiles), 0);
}
} // namespace
