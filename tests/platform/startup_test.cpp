// Starts the real program under the test display, in a home of the test's own: the login window
// appears with its exact title, the skin library has been installed by then, and closing the window
// as a window manager does ends the process with exit code 0.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "scratch_folder.h"
#include "support/program_process.h"

namespace {

using program_process::FileText;

TEST(StartupTest, LoginWindowAppearsAndClosingItEndsTheProgram) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    ScratchFolder home;
    ASSERT_EQ(::mkdir((home / "runtime").c_str(), 0700), 0);
    program_process::Program program(CHENGLAN_BINARY, home.Path());

    const Window login = program.WaitForWindow(program_process::LoginTitle);
    ASSERT_NE(login, 0u) << "the login window did not appear\n" << program.StandardError();

    // Start-up installed the skin library, the one this build made, before the login window came.
    const std::string builtBytes = FileText(CHENGLAN_SKIN_LIBRARY);
    EXPECT_FALSE(builtBytes.empty());
    EXPECT_TRUE(FileText(home / "data/chenglan/lumdra.dll") == builtBytes) << "the skin library was installed at start-up";

    program.Close(login);
    EXPECT_EQ(program.WaitForEnd(), 0) << "the program did not end with code 0 when its only window was closed";
}

}  // namespace
