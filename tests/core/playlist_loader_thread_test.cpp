// The loader thread that MainWindow's created event starts, on a full-size playlist beside this test
// program (100 categories of 500 entries): the whole load, and stopping it by closing the window or
// by ending the program while it runs. Built into a directory of its own, since every MainWindow
// these tests open loads that file.

#include "core/playlist_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/catalogue.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/program.h"
#include "playlist_window.h"
#include "support/playlist_generator.h"

namespace {

using namespace playlist_window;

constexpr int Categories = 100;
constexpr int Entries = 500;

// Writes the playlist beside the program unless it is there already. Test processes run at once,
// so each writes a file of its own and renames it into place.
class FullPlaylist : public testing::Environment {
public:
    void SetUp() override {
        const std::string path = ProgramDirectory() + "/" + std::string(PlaylistFileName);
        const std::string content = GeneratePlaylist(Categories, Entries);
        if (ReadWholeFile(path) != content) {
            const std::string scratch = path + "." + std::to_string(getpid());
            ASSERT_TRUE(WriteWholeFile(scratch, content));
            ASSERT_EQ(std::rename(scratch.c_str(), path.c_str()), 0);
        }
    }
};

[[maybe_unused]] testing::Environment* const fullPlaylist = testing::AddGlobalTestEnvironment(new FullPlaylist);

long long FilledCells() {
    long long filled = 0;
    for (long long category = 1; category <= CatalogueCategories; ++category) {
        for (long long entry = 1; entry <= CatalogueEntriesPerCategory; ++entry) {
            if (const CatalogueEntry* cell = CatalogueAt(category, entry)) filled += !cell->title.empty();
        }
    }
    return filled;
}

bool LoadFinished() {
    return ReadBar(CategoryProgressBar) == BarValues{Categories, Categories} &&
           toolkit_testing::WaitForQueuedChanges(std::chrono::seconds(60));
}

void ExpectWholePlaylistShown() {
    ASSERT_EQ(toolkit_testing::ShownChildCount(CatalogueTree, 0), Categories);
    for (int c = 0; c < Categories; ++c) {
        const TreeItem category = toolkit_testing::ShownChild(CatalogueTree, 0, c);
        EXPECT_EQ(GetItemValue(CatalogueTree, category), c + 1);
        EXPECT_EQ(toolkit_testing::ShownChildCount(CatalogueTree, category), Entries) << "category " << c + 1;
    }
    const TreeItem last = toolkit_testing::ShownChild(CatalogueTree, 0, Categories - 1);
    EXPECT_EQ(toolkit_testing::ShownItemText(CatalogueTree, last), "分类100 电影");
    const TreeItem lastEntry = toolkit_testing::ShownChild(CatalogueTree, last, Entries - 1);
    EXPECT_EQ(toolkit_testing::ShownItemText(CatalogueTree, lastEntry), "青石巷 第500集 高清版");
    EXPECT_EQ(GetItemValue(CatalogueTree, lastEntry), Entries);
    EXPECT_EQ(CatalogueAt(100, 500)->title, "青石巷 第500集 高清版");
    EXPECT_EQ(CatalogueAt(100, 500)->videoAddress,
              "thunder://QUFodHRwOi8vbWVkaWEuZXhhbXBsZS5jb20vc2VyaWVz/c100/e500/bluestone.mp4ZZ");
    EXPECT_EQ(FilledCells(), Categories * Entries);
    EXPECT_EQ(ReadBar(EntryProgressBar), (BarValues{Entries, Entries}));
}

class PlaylistLoaderThreadTest : public testing::Test {
protected:
    void SetUp() override { InitCatalogue(); }
    void TearDown() override {
        CloseMainWindow();
        StopPlaylistLoader();
        FreeCatalogue();
    }
};

TEST_F(PlaylistLoaderThreadTest, CreatedEventLoadsTheWholeFile) {
    ASSERT_TRUE(OpenMainWindow());
    ASSERT_TRUE(toolkit_testing::RunUntil(LoadFinished, std::chrono::seconds(100)));
    ExpectWholePlaylistShown();
}

// A loader whose window closes under it stops by itself at its next entry, well before the last
// category; the next MainWindow gets a loader of its own and a tree with nothing left over from the
// first.
TEST_F(PlaylistLoaderThreadTest, ClosingMainWindowStopsTheLoad) {
    StartMainWindow();
    UnloadWindow(MainWindow);
    // Time enough for a loader that went on to store every entry.
    toolkit_testing::RunUntil([] { return false; }, std::chrono::seconds(3));
    StopPlaylistLoader();
    EXPECT_LT(FilledCells(), Categories * Entries) << "the load ran to its end although its window was gone";

    // The second load need not finish: what it shows has to be the playlist from its start, each
    // category once and in order, whole but for the last one shown.
    ASSERT_TRUE(OpenMainWindow());
    ASSERT_TRUE(toolkit_testing::RunUntil(
        [] { return toolkit_testing::ShownChildCount(CatalogueTree, 0) >= 2; }, std::chrono::seconds(60)))
        << "shown " << toolkit_testing::ShownChildCount(CatalogueTree, 0) << ", categories "
        << ReadProperty(CategoryProgressBar, NumberProperty::Position) << " of "
        << ReadProperty(CategoryProgressBar, NumberProperty::Maximum) << ", cells " << FilledCells();
    StopPlaylistLoader();
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges(std::chrono::seconds(60)));
    const int shown = toolkit_testing::ShownChildCount(CatalogueTree, 0);
    for (int c = 0; c < shown; ++c) {
        const TreeItem category = toolkit_testing::ShownChild(CatalogueTree, 0, c);
        ASSERT_EQ(GetItemValue(CatalogueTree, category), c + 1);
        const int entries = toolkit_testing::ShownChildCount(CatalogueTree, category);
        if (c + 1 < shown) {
            EXPECT_EQ(entries, Entries) << "category " << c + 1;
        }
        for (int e = 0; e < entries; ++e) {
            ASSERT_EQ(GetItemValue(CatalogueTree, toolkit_testing::ShownChild(CatalogueTree, category, e)), e + 1);
        }
    }
}

struct EndCase {
    const char* name;
    bool waitForFirstItem;
};

// Ending the program runs the exit routines last registered first: the loader is stopped and waited
// for before the Catalogue is released, so no store can land in released memory (the sanitizer
// builds would end the child with a report), and the process ends with code 0.
TEST(PlaylistProgramEndTest, EndingTheProgramMidLoadIsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const EndCase& c : {EndCase{"right after creation", false}, EndCase{"once items are shown", true}}) {
        EXPECT_EXIT(
            {
                InitCatalogue();
                RegisterExitRoutine(FreeCatalogue);
                StartMainWindow();
                if (c.waitForFirstItem) {
                    toolkit_testing::RunUntil([] { return toolkit_testing::ShownChildCount(CatalogueTree, 0) > 0; });
                }
                ExitProgram(0);
            },
            testing::ExitedWithCode(0), "")
            << c.name;
    }
}

}  // namespace
