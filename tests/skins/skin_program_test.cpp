// The real program with a stand-in skin library that records its calls (the order of the calls
// cannot be seen on the real library): start-up leaves a library already in place alone, and the
// login window's creation attaches the cool-black skin with no detach before it.

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/scratch_folder.h"
#include "skin_test_window.h"
#include "skins/skin_table.h"

namespace {

using skin_test::FileBytes;
using skin_test::PutFile;

TEST(SkinProgramTest, AttachesCoolBlackFirstWhenTheLoginWindowOpens) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    ScratchFolder home;
    for (const char* folder : {"/data", "/data/chenglan", "/runtime"}) {
        ASSERT_EQ(::mkdir((home.Path() + folder).c_str(), 0700), 0);
    }
    const std::string recording = FileBytes(CHENGLAN_RECORDING_SKIN_LIBRARY);
    const std::string library = home / "data/chenglan/lumdra.dll";
    PutFile(library, recording);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setenv("HOME", home.Path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        ::setenv("CHENGLAN_TEST_SKIN_TRACE", (home / "trace").c_str(), 1);
        ::execl(CHENGLAN_BINARY, CHENGLAN_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string trace;
    for (int attempt = 0; attempt < 300 && trace.find('\n') == std::string::npos; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        trace = FileBytes(home / "trace");
    }
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    EXPECT_EQ(trace.substr(0, trace.find('\n') + 1),
              "attach " + home.Path() + "/runtime/1.lsk 0 " + std::to_string(BuiltInSkinFile(4).size()) + "\n");
    EXPECT_EQ(FileBytes(home / "runtime/1.lsk"), BuiltInSkinFile(4));
    EXPECT_EQ(FileBytes(library), recording) << "the library in place was left alone";
}

}  // namespace
