/*
 * Saves and loads editor preferences as real files and compares the results with the values
 * written or with the defaults. One test checks only the path of the user's own preferences file;
 * the fixture's tests work in a scratch folder and pass their own path to saveEditorPreferences
 * and loadEditorPreferences. Loading returns just the values, so a file that cannot be used has to
 * show up as a default EditorPreferences. Saving does report failure, and must then leave what it
 * found in place.
 */
#include "editor/EditorPreferences.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

namespace zoro
{
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditorPreferences to be used in failure messages.
void PrintTo(const EditorPreferences& preferences, std::ostream* os)
{
    *os << "{meters " << (preferences.metersShown ? "on" : "off") << ", zoom " << preferences.zoomPercent
        << " %}";
}
} // namespace zoro

using namespace zoro;

namespace
{
class EditorPreferencesFile : public ::testing::Test
{
protected:
    // Members are initialised in this order, and each path is built from the one before. The
    // product folder does not exist yet, so the round trip also needs saving to create it.
    zoro::test::ScratchFolder scratch{"zororeva-vevu-preferences"};
    juce::File folder{scratch.get()};
    juce::File file{folder.getChildFile("Zororeva Vevu").getChildFile("preferences.xml")};
};

TEST(EditorPreferences, LiveInTheUsersSettingsFolderUnderTheProductName)
{
    const auto file = getEditorPreferencesFile();
    EXPECT_EQ(file.getFileName(), "preferences.xml");
    EXPECT_EQ(file.getParentDirectory().getFileName(), "Zororeva Vevu");
    EXPECT_EQ(file.getParentDirectory().getParentDirectory(),
              juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory));
}

TEST_F(EditorPreferencesFile, RoundTripEveryChoice)
{
    for (const auto metersShown : {false, true})
        for (const auto zoom : kZoomPercentages)
        {
            const EditorPreferences written{metersShown, zoom};
            ASSERT_TRUE(saveEditorPreferences(written, file));
            EXPECT_EQ(loadEditorPreferences(file), written) << metersShown << " " << zoom;
        }

    // Written beside the file and renamed into place: nothing else is left in the folder.
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

// Whatever the file cannot say is the default, silently.
TEST_F(EditorPreferencesFile, DamagedFilesGiveTheDefaultsForWhatTheyCannotSay)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        EditorPreferences expected;
    };

    const auto deep = std::string(5000, '<') + std::string(5000, '>');
    std::string nested = "<ZororevaVevuEditor meters=\"1\" zoom=\"200\">";
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    // 0xc3 starts a two-byte UTF-8 sequence, which 0x28 cannot continue.
    const std::string invalidUtf8 = "<ZororevaVevuEditor meters=\"1\" zoom=\"200\" x=\"\xc3\x28\"/>";

    // A document refused as a whole gives {}, even where its meters value is readable, as in the
    // document type case. In an accepted one each attribute stands alone: meters 1 with zoom 175
    // keeps the meters and gives {true, 100}.
    const std::vector<Case> cases{
        {"empty", "", {}},
        {"garbage", "\x89PNG\r\n\x1a\n\x00\x01\x02 not a preferences file", {}},
        {"angle brackets", deep, {}},
        {"nested 100000 deep", nested, {}},
        {"invalid UTF-8", invalidUtf8, {}},
        {"another document", "<PROPERTIES meters=\"1\" zoom=\"200\"/>", {}},
        {"a document type", "<!DOCTYPE x [<!ENTITY e \"e\">]><ZororevaVevuEditor meters=\"1\"/>", {}},
        {"unfinished", "<ZororevaVevuEditor meters=\"1\" zoom=\"2", {}},
        {"both values", "<ZororevaVevuEditor meters=\"1\" zoom=\"150\"/>", {true, 150}},
        {"meters only", "<ZororevaVevuEditor meters=\"1\"/>", {true, 100}},
        {"zoom not a choice", "<ZororevaVevuEditor meters=\"1\" zoom=\"175\"/>", {true, 100}},
        {"zoom with a unit", "<ZororevaVevuEditor meters=\"0\" zoom=\"125%\"/>", {false, 100}},
        {"zoom huge", "<ZororevaVevuEditor zoom=\"99999999999999999999\"/>", {false, 100}},
        {"meters not 0 or 1", "<ZororevaVevuEditor meters=\"yes\" zoom=\"200\"/>", {false, 200}},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        // An empty write may report failure without stopping the test; other bytes must be on disk
        // before loading.
        ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()) || c.bytes.empty());
        EXPECT_EQ(loadEditorPreferences(file), c.expected) << c.what;
    }

    EXPECT_EQ(loadEditorPreferences(folder.getChildFile("missing.xml")), EditorPreferences{});
}

TEST_F(EditorPreferencesFile, AnOversizedFileIsNotRead)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    // Spaces after the root element are legal XML, so only the size explains getting the defaults
    // instead of {true, 200}.
    ASSERT_TRUE(file.replaceWithText("<ZororevaVevuEditor meters=\"1\" zoom=\"200\"/>" +
                                     juce::String::repeatedString(" ", 100000)));
    EXPECT_EQ(loadEditorPreferences(file), EditorPreferences{});
}

// Root-proof ways of being unwritable: a file where the folder goes, a folder where the file goes.
TEST_F(EditorPreferencesFile, AnUnwritablePlaceFailsAndLeavesWhatIsThere)
{
    const EditorPreferences wanted{true, 200};

    ASSERT_TRUE(file.getParentDirectory().replaceWithText("in the way"));
    EXPECT_FALSE(saveEditorPreferences(wanted, file));
    EXPECT_EQ(loadEditorPreferences(file), EditorPreferences{});
    EXPECT_EQ(file.getParentDirectory().loadFileAsString(), "in the way");

    ASSERT_TRUE(file.getParentDirectory().deleteFile());
    // create() also makes missing parent folders, so preferences.xml itself becomes a folder. Its
    // child shows whether a failed save cleared that folder away.
    ASSERT_TRUE(file.getChildFile("kept").create());
    EXPECT_FALSE(saveEditorPreferences(wanted, file));
    EXPECT_TRUE(file.getChildFile("kept").existsAsFile());
    EXPECT_EQ(loadEditorPreferences(file), EditorPreferences{});
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
        << "no temporary file left behind";
}
} // namespace
