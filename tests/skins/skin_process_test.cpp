// What only a process of its own can show: a skin number out of range ends the process, the skin
// library is bound once per process (so a bad one is met in a fresh one), and the order in which the
// handlers call the library's entry points, seen through a stand-in that records its calls. The
// children are this test binary started again (gtest's "threadsafe" death tests).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/program.h"
#include "platform/scratch_folder.h"
#include "skin_test_window.h"
#include "skins/skin_library_binding.h"
#include "skins/skin_switching.h"
#include "skins/skin_table.h"

namespace {

using namespace skin_test;

// A folder of the child's own under the test binary's home, which the parent removes at its end
// (a child ends with _Exit and removes nothing).
std::string ChildFolder(const std::string& name) {
    const std::string folder = std::string(std::getenv("HOME")) + "/" + name + "-" + std::to_string(::getpid());
    for (const std::string& path : {folder, folder + "/data", folder + "/data/chenglan", folder + "/runtime"}) {
        ::mkdir(path.c_str(), 0700);
    }
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
    return folder;
}

// Ends the child: "verdict: right" when every check held, otherwise what did not.
[[noreturn]] void EndChild(const std::string& failures) {
    std::fprintf(stderr, "%sverdict: %s\n", failures.c_str(), failures.empty() ? "right" : "wrong");
    std::fflush(stderr);
    std::_Exit(0);
}

void Check(std::string& failures, bool held, const std::string& what) {
    if (!held) failures += "failed: " + what + "\n";
}

// What the out-of-range child saw.
struct OutOfRangeSeen {
    std::string expectedText;
    Shown skinned;
    Shown unskinned;
    std::string skinBytes;
    ino_t skinInode = 0;
    std::string failures;
    bool boxShown = false;
};
OutOfRangeSeen seen;

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Answers the message box as the user does, after looking at it and at the skin still in force.
gboolean AnswerMessageBox(gpointer) {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* link = toplevels; link != nullptr; link = link->next) {
        if (!GTK_IS_MESSAGE_DIALOG(link->data) || !gtk_widget_get_visible(GTK_WIDGET(link->data))) continue;
        GtkDialog* box = GTK_DIALOG(link->data);
        gchar* text = nullptr;
        GtkMessageType type = GTK_MESSAGE_OTHER;
        g_object_get(box, "text", &text, "message-type", &type, nullptr);
        Check(seen.failures, text != nullptr && seen.expectedText == text,
              std::string("the box says \"") + (text != nullptr ? text : "") + "\"");
        g_free(text);
        Check(seen.failures, type == GTK_MESSAGE_INFO, "the box shows an information icon");
        bool onlyOk = gtk_dialog_get_widget_for_response(box, GTK_RESPONSE_OK) != nullptr;
        for (int other : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_CLOSE, GTK_RESPONSE_YES, GTK_RESPONSE_NO}) {
            onlyOk = onlyOk && gtk_dialog_get_widget_for_response(box, other) == nullptr;
        }
        Check(seen.failures, onlyOk, "the box has one button, OK");
        Check(seen.failures, ShownColours() == seen.skinned, "the skin is still in force while the box shows");
        Check(seen.failures, FileBytes(TempSkinFile()) == seen.skinBytes, "nothing written before the box");
        seen.boxShown = true;
        gtk_dialog_response(box, GTK_RESPONSE_OK);
    }
    g_list_free(toplevels);
    return seen.boxShown ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// Runs as the process ends: the skin was detached after the box, and the skin file left alone.
void CheckAtExit() {
    Check(seen.failures, seen.boxShown, "a message box was shown");
    Check(seen.failures, toolkit_testing::RunUntil([] { return ShownColours() == seen.unskinned; }),
          "the skin was detached");
    Check(seen.failures, FileBytes(TempSkinFile()) == seen.skinBytes && InodeOf(TempSkinFile()) == seen.skinInode,
          "the skin file is as it was");
    EndChild(seen.failures);
}

[[noreturn]] void OutOfRangeChild(int number, const char* text) {
    ChildFolder("out-of-range");
    InstallSkinLibrary();
    if (!OpenWindow()) EndChild("failed: the window opened\n");
    seen.expectedText = text;
    seen.unskinned = ShownColours();
    ApplySkin(3);
    seen.skinned = SkinColours(BuiltInSkinFile(3));
    if (!toolkit_testing::RunUntil([] { return ShownColours() == seen.skinned; })) {
        EndChild("failed: skin 3 was attached first\n");
    }
    seen.skinBytes = FileBytes(TempSkinFile());
    seen.skinInode = InodeOf(TempSkinFile());
    RegisterExitRoutine(CheckAtExit);
    g_timeout_add(50, AnswerMessageBox, nullptr);
    ApplySkin(number);
    EndChild("failed: ApplySkin returned\n");
}

TEST(SkinProcessTest, NumberOutOfRangeShowsWhyAndEndsTheProcessWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const above = "请输入小于60的数字,否则调用不到皮肤哦~~";
    const char* const below = "请输入大于1的数字,否则调用不到皮肤哦~~";
    const std::pair<int, const char*> cases[] = {{0, below}, {-1, below}, {INT_MIN, below}, {61, above}, {INT_MAX, above}};
    for (const auto& [number, text] : cases) {
        EXPECT_EXIT(OutOfRangeChild(number, text), testing::ExitedWithCode(0), "verdict: right") << number;
    }
}

// A library file that cannot serve: each call after the first does nothing, one line on standard
// error says why, and the program goes on without a skin.
[[noreturn]] void BadLibraryChild(const std::string& bytes, mode_t mode) {
    const std::string folder = ChildFolder("bad-library");
    const std::string library = folder + "/data/chenglan/lumdra.dll";
    PutFile(library, bytes, mode);
    std::string failures;
    InstallSkinLibrary();
    Check(failures, FileBytes(library) == bytes, "the library file was left as it was");
    if (!OpenWindow()) EndChild("failed: the window opened\n");
    const Shown unskinned = ShownColours();

    const int savedError = ::dup(2);
    const std::string errorFile = folder + "/stderr";
    const int captured = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(captured, 2);
    OnLoginWindowCreated();
    OnSkinClassicBlueChosen();
    OnSkinCoolBlackChosen();
    DetachSkin();
    ApplySkin(1);
    std::fflush(stderr);
    ::dup2(savedError, 2);
    ::close(captured);

    std::istringstream lines(FileBytes(errorFile));
    int reports = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("chenglan: skins are not applied: ", 0) == 0) {
            ++reports;
            std::fprintf(stderr, "reported: %s\n", line.c_str());
        }
    }
    Check(failures, reports == 1, "one line on standard error, not " + std::to_string(reports));
    ProcessEvents();
    Check(failures, ShownColours() == unskinned, "the window shows no skin");
    Check(failures, FileBytes(TempSkinFile()) == BuiltInSkinFile(1), "the skin file is still written");
    Check(failures, WindowExists(Window), "the window is still open");
    EndChild(failures);
}

TEST(SkinProcessTest, LibraryThatCannotServeLeavesTheProgramRunningWithoutASkin) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string real = FileBytes(CHENGLAN_SKIN_LIBRARY);
    const struct {
        const char* name;
        std::string bytes;
        mode_t mode;
    } cases[] = {
        {"an empty file", "", 0644},
        {"a library without the entry points", FileBytes(CHENGLAN_SAMPLE_LIBRARY), 0644},
        {"a library without SkinDetach", FileBytes(CHENGLAN_ATTACH_ONLY_SKIN_LIBRARY), 0644},
        {"the real library, writable by others", real, 0666},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty() && c.name != std::string("an empty file")) << c.name;
        EXPECT_EXIT(BadLibraryChild(c.bytes, c.mode), testing::ExitedWithCode(0), "verdict: right") << c.name;
    }
}

// The stand-in's record of the calls that the three handlers make.
[[noreturn]] void RecordingChild() {
    const std::string folder = ChildFolder("recording");
    PutFile(folder + "/data/chenglan/lumdra.dll", FileBytes(CHENGLAN_RECORDING_SKIN_LIBRARY));
    ::setenv("CHENGLAN_TEST_SKIN_TRACE", (folder + "/trace").c_str(), 1);
    OnLoginWindowCreated();
    OnSkinCoolBlackChosen();
    OnSkinCoolBlackChosen();
    OnSkinClassicBlueChosen();
    const std::string attach = "attach " + folder + "/runtime/1.lsk 0 ";
    const std::string four = attach + std::to_string(BuiltInSkinFile(4).size()) + "\n";
    const std::string three = attach + std::to_string(BuiltInSkinFile(3).size()) + "\n";
    const std::string expected = four + "detach\n" + four + "detach\n" + four + "detach\n" + three;
    const std::string trace = FileBytes(folder + "/trace");
    std::string failures;
    Check(failures, trace == expected, "the calls were\n" + trace + "instead of\n" + expected);
    EndChild(failures);
}

TEST(SkinProcessTest, HandlersDetachBeforeAttachingExceptTheFirstSkinOfARun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RecordingChild(), testing::ExitedWithCode(0), "verdict: right");
}

}  // namespace
