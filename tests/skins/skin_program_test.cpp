// The real program with a stand-in skin library that records its calls (the order of the calls
// cannot be seen on the real library): start-up leaves a library already in place alone, and the
// login window's creation attaches the cool-black skin with no detach before it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/scratch_folder.h"
#include "skin_test_window.h"
#include "skins/skin_table.h"
#include "support/program_process.h"

namespace {

using program_process::Program;
using skin_test::FileBytes;
using skin_test::PutFile;

// The program's home with the folders it is given: "data/chenglan" holds the skin library.
struct ProgramHome {
    ScratchFolder folder;
    ProgramHome() {
        for (const char* name : {"/data", "/data/chenglan", "/runtime"}) {
            ::mkdir((folder.Path() + name).c_str(), 0700);
        }
    }
    std::string Library() const { return folder / "data/chenglan/lumdra.dll"; }
};

TEST(SkinProgramTest, AttachesCoolBlackFirstWhenTheLoginWindowOpens) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    ProgramHome home;
    const std::string recording = FileBytes(CHENGLAN_RECORDING_SKIN_LIBRARY);
    PutFile(home.Library(), recording);
    const std::string trace = home.folder / "trace";
    Program program(CHENGLAN_BINARY, home.folder.Path(), {{"CHENGLAN_TEST_SKIN_TRACE", trace}});
    program_process::WaitUntil([&trace] { return FileBytes(trace).find('\n') != std::string::npos; });
    const std::string calls = FileBytes(trace);
    EXPECT_EQ(calls.substr(0, calls.find('\n') + 1), "attach " + home.folder.Path() + "/runtime/1.lsk 0 " +
                                                         std::to_string(BuiltInSkinFile(4).size()) + "\n");
    EXPECT_EQ(FileBytes(home.folder / "runtime/1.lsk"), BuiltInSkinFile(4));
    EXPECT_EQ(FileBytes(home.Library()), recording) << "the library in place was left alone";
}

}  // namespace
