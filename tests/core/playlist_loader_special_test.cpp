// The loader thread when the playlist's path beside this test program holds no regular file: a
// folder, or a FIFO that nobody writes. The load finds nothing, the window goes on answering, and it
// closes and the program ends with its exit routines, the loader's stop among them. Built into a
// directory of its own, where the test puts those things in the playlist's place and removes them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "core/addresses.h"
#include "core/catalogue.h"
#include "core/playlist_loader.h"
#include "platform/folders.h"
#include "platform/program.h"
#include "playlist_window.h"

namespace {

using namespace playlist_window;
using namespace std::chrono_literals;

std::string PlaylistPath() {
    return ProgramDirectory() + "/" + std::string(PlaylistFileName);
}

void RemoveAnything(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

// Removes what a case put at the path when the case ends.
class Planted {
public:
    explicit Planted(std::string path) : m_path(std::move(path)) {}
    Planted(const Planted&) = delete;
    Planted& operator=(const Planted&) = delete;
    ~Planted() { RemoveAnything(m_path); }

private:
    std::string m_path;
};

// Opens MainWindow, whose loader meets the thing at the playlist's path, checks what the window
// shows and that it answers a click, closes it and ends the program. The exit code says whether
// every check held; the reasons why not go to standard error.
[[noreturn]] void LoadThenEnd() {
    // A loader waiting forever would keep the exit routine waiting on it: end the child instead.
    ::alarm(60);
    InitCatalogue();
    RegisterExitRoutine(FreeCatalogue);
    StartMainWindow();
    std::string failures;
    if (!toolkit_testing::RunUntil(
            [] { return toolkit_testing::IsUnitVisible(CatalogueTree) && ReadBar(CategoryProgressBar).maximum == 0; },
            20s)) {
        failures += "the load did not end with no category; ";
    }
    if (!toolkit_testing::WaitForQueuedChanges()) failures += "tree changes still queued; ";
    if (!ShownTree().empty()) failures += "the tree shows items; ";
    if (ReadBar(EntryProgressBar) != BarValues{100, 0}) failures += "the entry bar was written; ";

    WriteProperty(AddressEdit, TextProperty::Content, "ed2k://typed");
    toolkit_testing::ClickButton(PlayButton);
    if (!toolkit_testing::RunUntil([] {
            return ReadProperty(PlayerView, TextProperty::Address) == ParsePagePrefix() + "ed2k://typed";
        })) {
        failures += "the play button's click was not handled; ";
    }

    UnloadWindow(MainWindow);
    if (!toolkit_testing::RunUntil([] { return !WindowExists(MainWindow); })) failures += "the window stayed; ";
    std::fputs(failures.c_str(), stderr);
    ExitProgram(failures.empty() ? 0 : 1);
}

struct NotAFileCase {
    const char* name;
    int (*make)(const char* path, mode_t mode);
};

TEST(PlaylistNotAFileTest, LoadsNothingAndTheProgramEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each case first removes what an earlier one (or an earlier run cut short) left at the path,
    // since the child process of each case runs the cases before it again.
    for (const NotAFileCase& c : {NotAFileCase{"folder", ::mkdir}, NotAFileCase{"FIFO", ::mkfifo}}) {
        RemoveAnything(PlaylistPath());
        ASSERT_EQ(c.make(PlaylistPath().c_str(), 0700), 0) << c.name;
        Planted planted(PlaylistPath());
        EXPECT_EXIT(LoadThenEnd(), testing::ExitedWithCode(0), "") << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(PlaylistPath())));
}

}  // namespace
