// The program's own start and end: ProgramEntry opens the login window and runs the message loop;
// here the main window opens as an accepted login opens it, on the full-size playlist beside this
// test program, and closes while its loader is still filling the tree. The loop ends with the last
// window, and the process with exit code 0, the loader stopped before the Catalogue is released (a
// store into released cells would end it with a sanitizer's report instead). Built into the loader
// tests' directory, where the full-size playlist lies.

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "accounts/login_window_units.h"
#include "app/program_entry.h"
#include "core/main_window_units.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/host_variables.h"

namespace {

// The categories of the full-size playlist.
constexpr std::int64_t Categories = 100;

// Run from the message loop that ProgramEntry runs: once the login window is open, does what an
// accepted login does; once the main window's tree shows its first category, closes it.
gboolean Drive(gpointer) {
    if (!WindowExists(MainWindow)) {
        if (!WindowExists(LoginWindow)) {
            return G_SOURCE_CONTINUE;
        }
        LoadWindow(MainWindow, WindowMode::Ordinary);
        UnloadWindow(LoginWindow);
        return G_SOURCE_CONTINUE;
    }
    if (toolkit_testing::ShownChildCount(CatalogueTree, 0) == 0) {
        return G_SOURCE_CONTINUE;
    }
    const bool midLoad = ReadProperty(CategoryProgressBar, NumberProperty::Position) < Categories;
    std::fputs(midLoad ? "closed during the load\n" : "closed after the load\n", stderr);
    UnloadWindow(MainWindow);
    return G_SOURCE_REMOVE;
}

TEST(ProgramEntryTest, EndsWithCodeZeroWhenTheLastWindowClosesDuringTheLoad) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(60);  // a loop that never ends fails the test instead of hanging it
            host_variables::PointAllAt(host_variables::ClosedPort);
            g_timeout_add(2, Drive, nullptr);
            ProgramEntry();
        },
        testing::ExitedWithCode(0), "closed during the load");
}

}  // namespace
