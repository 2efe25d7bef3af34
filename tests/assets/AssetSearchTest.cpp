/*
 * Checks the order in which the asset search tries places and what it returns when nothing fits.
 * Most tests build small file trees in a scratch folder and pass their own bases to
 * resolveAssetFileIn, so the result depends only on those files. The product search takes no
 * bases, so its test changes the process's working directory for a moment. The last test checks
 * the list of bases itself.
 */
#include "AssetTestSupport.h"
#include "assets/AssetLoading.h"
#include "assets/Assets.h"

using namespace zoro;

namespace
{
// Three bases laid out like an installed product: a resources folder, a source root and a working
// directory, each empty until a test puts files in it.
class AssetSearchTest : public ::testing::Test
{
protected:
    juce::File resources() const { return scratch.get().getChildFile("Resources"); }
    juce::File sourceRoot() const { return scratch.get().getChildFile("source"); }
    juce::File workingDirectory() const { return scratch.get().getChildFile("cwd"); }
    juce::Array<juce::File> bases() const { return {resources(), sourceRoot(), workingDirectory()}; }

    // Creates missing parent folders, so a base comes into being with its first file. A leading
    // ".." climbs out of the base: "../assets/panel.png" under Resources lands in the scratch
    // folder's own assets folder.
    juce::File put(const juce::File& base, const juce::String& relativePath) const
    {
        const auto file = base.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(relativePath);
        return file;
    }

    ScratchFolder scratch;
};

const juce::StringArray kCandidates{"Assets/panel.png", "../assets/panel.png"};

TEST_F(AssetSearchTest, EachCandidateIsTriedUnderEveryBaseBeforeTheNextCandidate)
{
    // The second candidate sits in the first base; the first candidate only in the second base.
    put(resources(), "../assets/panel.png");
    const auto inSourceRoot = put(sourceRoot(), "Assets/panel.png");

    // A search that went base by base would stop at the first base with the second candidate.
    EXPECT_EQ(AssetLoading::resolveAssetFileIn(bases(), kCandidates, {}), inSourceRoot);
}

TEST_F(AssetSearchTest, BasesAreTriedInOrderForOneCandidate)
{
    put(workingDirectory(), "Assets/panel.png");
    const auto inSourceRoot = put(sourceRoot(), "Assets/panel.png");
    EXPECT_EQ(AssetLoading::resolveAssetFileIn(bases(), kCandidates, {}), inSourceRoot);

    const auto inResources = put(resources(), "Assets/panel.png");
    EXPECT_EQ(AssetLoading::resolveAssetFileIn(bases(), kCandidates, {}), inResources);
}

TEST_F(AssetSearchTest, ParentSegmentsAreResolvedAgainstTheBase)
{
    // All three bases are direct children of the scratch folder, so "../assets/panel.png" names
    // this one file from each of them.
    const auto sibling = put(scratch.get(), "assets/panel.png");
    const auto found = AssetLoading::resolveAssetFileIn(bases(), kCandidates, {});

    EXPECT_EQ(found, sibling);
    EXPECT_FALSE(found.getFullPathName().contains(".."));
}

TEST_F(AssetSearchTest, DirectoryInACandidatesPlaceIsSkipped)
{
    // A test for mere existence would accept this folder, which carries the file's name in the
    // first base.
    resources().getChildFile("Assets/panel.png").createDirectory();
    const auto inWorkingDirectory = put(workingDirectory(), "Assets/panel.png");

    EXPECT_EQ(AssetLoading::resolveAssetFileIn(bases(), kCandidates, {}), inWorkingDirectory);
}

TEST_F(AssetSearchTest, AbsoluteCandidatesComeAfterAllRelativeOnesInListOrder)
{
    const auto first = put(scratch.get(), "elsewhere/first.png");
    const auto second = put(scratch.get(), "elsewhere/second.png");
    // The missing path and the folder must be passed over. "second" is listed before "first", so
    // neither name order nor creation order can give the expected result.
    const juce::StringArray absolute{scratch.get().getChildFile("elsewhere/missing.png").getFullPathName(),
                                     scratch.get().getChildFile("elsewhere").getFullPathName(),
                                     second.getFullPathName(), first.getFullPathName()};

    EXPECT_EQ(AssetLoading::resolveAssetFileIn(bases(), kCandidates, absolute), second);

    // Even the last relative candidate beats an absolute path that was found a moment ago.
    const auto relative = put(workingDirectory(), "../assets/panel.png");
    EXPECT_EQ(AssetLoading::resolveAssetFileIn(bases(), kCandidates, absolute), relative);
}

TEST_F(AssetSearchTest, NothingFoundGivesTheEmptyFile)
{
    resources().getChildFile("Assets/panel.png").createDirectory();

    EXPECT_EQ(AssetLoading::resolveAssetFileIn(bases(), kCandidates, {"relative/not/absolute.png"}),
              juce::File());
    EXPECT_EQ(AssetLoading::resolveAssetFileIn({}, kCandidates, {}), juce::File());
}

TEST_F(AssetSearchTest, ProductSearchLooksInTheWorkingDirectoryAndAtAbsolutePaths)
{
    // A random name keeps a file that happens to lie in one of the real bases from being found.
    const auto unique =
        "zororeva-vevu-search-" + juce::String::toHexString(juce::Random().nextInt64()) + ".txt";
    const auto inWorkingDirectory = put(workingDirectory(), "Assets/" + unique);
    const auto absolute = put(scratch.get(), "absolute/" + unique);

    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(workingDirectory().setAsCurrentWorkingDirectory());
    const auto found = resolveAssetFile({"Assets/" + unique}, {absolute.getFullPathName()});
    // Restored before the checks, so later tests start in the original directory and the second
    // search below can no longer reach the relative file.
    previous.setAsCurrentWorkingDirectory();

    EXPECT_EQ(found, inWorkingDirectory);
    EXPECT_EQ(resolveAssetFile({"Assets/" + unique}, {absolute.getFullPathName()}), absolute);
}

TEST(AssetSearchBases, ResourcesSourceRootWorkingDirectoryThenExecutableFolder)
{
    const auto executableFolder =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    const auto bases = AssetLoading::searchBases();

    ASSERT_EQ(bases.size(), 4);
    EXPECT_EQ(bases[0], executableFolder.getSiblingFile("Resources"));
    // Recognised by a file inside it, so the check holds wherever the source tree lies.
    EXPECT_TRUE(bases[1].getChildFile("Source/assets/Assets.h").existsAsFile()) << bases[1].getFullPathName();
    EXPECT_EQ(bases[2], juce::File::getCurrentWorkingDirectory());
    EXPECT_EQ(bases[3], executableFolder);
}
} // namespace
