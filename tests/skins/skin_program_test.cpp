// The real program, started as a user starts it, with whatever lies where its skin library belongs:
// the library this build made is loaded and attaches the cool-black skin first; a stand-in that
// records its calls shows their order (which the real library cannot show); and a file that is not
// what it claims to be is never loaded, whatever it is, while the program runs on without skins.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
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

// What lies at the library's path when the program starts; `plant` puts it there.
struct PlantedCase {
    const char* name;
    std::function<void(const ProgramHome&)> plant;
    bool loads = false;
};

void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << c.name;
}

std::string RealLibrary() {
    return FileBytes(CHENGLAN_SKIN_LIBRARY);
}

void PlantCut(const ProgramHome& home, std::size_t length) {
    PutFile(home.Library(), RealLibrary().substr(0, length));
}

const PlantedCase plantedCases[] = {
    {"nothing_the_program_installs_it", [](const ProgramHome&) {}, true},
    {"the_real_library_cut_at_64_bytes", [](const ProgramHome& home) { PlantCut(home, 64); }},
    {"the_real_library_cut_at_1000_bytes", [](const ProgramHome& home) { PlantCut(home, 1000); }},
    {"the_real_library_cut_at_5000_bytes", [](const ProgramHome& home) { PlantCut(home, 5000); }},
    {"the_real_library_short_of_its_last_byte",
     [](const ProgramHome& home) { PlantCut(home, RealLibrary().size() - 1); }},
    {"a_FIFO", [](const ProgramHome& home) { ::mkfifo(home.Library().c_str(), 0600); }},
    {"a_link_to_the_real_library_in_a_folder_anyone_may_write_to",
     [](const ProgramHome& home) {
         ::symlink(CHENGLAN_SKIN_LIBRARY, home.Library().c_str());
         ::chmod((home.folder / "data/chenglan").c_str(), 0777);
     }},
    {"the_real_library_in_a_folder_others_may_write_to",
     [](const ProgramHome& home) {
         PutFile(home.Library(), RealLibrary());
         ::chmod((home.folder / "data/chenglan").c_str(), 0757);
     }},
    {"a_folder", [](const ProgramHome& home) { ::mkdir(home.Library().c_str(), 0700); }},
};

class SkinLibraryAtStartTest : public testing::TestWithParam<PlantedCase> {};

// The lines of standard error that say skins are not applied.
std::string RefusalLines(const std::string& errorText) {
    std::istringstream lines(errorText);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("chenglan: skins are not applied: ", 0) == 0) {
            found += line + "\n";
        }
    }
    return found;
}

// The login window appears whatever lies there, the library is in the process's memory only when it
// may be loaded, a refusal is one line that names the file and says to delete it, and closing the
// window ends the program with code 0: no start crashes or hangs on what lies in the data folder.
TEST_P(SkinLibraryAtStartTest, LoginWindowAppearsAndTheLibraryIsLoadedOnlyWhenItIsWhole) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    const PlantedCase& c = GetParam();
    ProgramHome home;
    c.plant(home);
    Program program(CHENGLAN_BINARY, home.folder.Path());

    const Window login = program.WaitForWindow(program_process::LoginTitle);
    ASSERT_NE(login, 0u) << "no login window; wait status " << program.WaitStatus().value_or(-1) << "\n"
                         << program.StandardError();
    // The library is bound when the login window is created; the line or the mapping shows that it was.
    const auto inMemory = [&program] { return program.MemoryMap().find("lumdra") != std::string::npos; };
    const auto refused = [&program] { return !RefusalLines(program.StandardError()).empty(); };
    program_process::WaitUntil([&] { return inMemory() || refused(); });
    EXPECT_EQ(inMemory(), c.loads) << program.MemoryMap();

    program.Close(login);
    EXPECT_EQ(program.WaitForEnd(), 0) << "wait status " << program.WaitStatus().value_or(-1);
    const std::string lines = RefusalLines(program.StandardError());
    if (c.loads) {
        EXPECT_EQ(lines, "");
    } else {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_NE(lines.find(home.Library() + ": "), std::string::npos) << lines;
        EXPECT_NE(lines.find("delete"), std::string::npos) << lines;
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, SkinLibraryAtStartTest, testing::ValuesIn(plantedCases),
                         [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

}  // namespace
