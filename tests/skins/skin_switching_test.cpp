// Applying and switching skins through the real skin library, installed from the program's own
// image into the test binary's home and attached to real GTK windows under the test display.

#include "skins/skin_switching.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/scratch_folder.h"
#include "skin_test_window.h"
#include "skins/skin_library_binding.h"
#include "skins/skin_table.h"

namespace {

using namespace skin_test;

class SkinSwitchingTest : public testing::Test {
protected:
    static void SetUpTestSuite() { InstallSkinLibrary(); }

    void SetUp() override {
        ASSERT_FALSE(SkinLibraryFile().empty());
        ASSERT_EQ(FileBytes(SkinLibraryFile()), SkinLibraryImage()) << "the library is installed for the tests";
        DetachSkin();
        ASSERT_TRUE(OpenWindow());
        ProcessEvents();
        m_unskinned = ShownColours();
    }

    void TearDown() override {
        DetachSkin();
        CloseWindow();
    }

    // The colours of a slot's skin, checked to differ from the window's own in every place, so that
    // seeing them proves the skin is in force.
    Shown SlotColours(int slot) const {
        const Shown colours = SkinColours(BuiltInSkinFile(slot));
        EXPECT_NE(colours.window, m_unskinned.window) << "slot " << slot;
        EXPECT_NE(colours.edit, m_unskinned.edit) << "slot " << slot;
        EXPECT_NE(colours.tree, m_unskinned.tree) << "slot " << slot;
        EXPECT_NE(colours.bar, m_unskinned.bar) << "slot " << slot;
        EXPECT_NE(colours.menu, m_unskinned.menu) << "slot " << slot;
        return colours;
    }

    static ino_t InodeOf(const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    Shown m_unskinned;
};

TEST_F(SkinSwitchingTest, EverySlotWritesItsFileAndAttachesIt) {
    const std::string skinFile = TempSkinFile();
    ASSERT_EQ(skinFile, std::string(std::getenv("XDG_RUNTIME_DIR")) + "/1.lsk");
    std::map<int, std::string> written;
    for (int slot = 1; slot <= SkinSlotCount; ++slot) {
        ApplySkin(slot);
        written[slot] = FileBytes(skinFile);
        EXPECT_EQ(written[slot], BuiltInSkinFile(slot)) << "slot " << slot;
        const Shown colours = SlotColours(slot);
        EXPECT_EQ(ColoursShownAfterWaitingFor(colours), colours) << "slot " << slot;
    }
    EXPECT_EQ(written[35], written[2]);
    EXPECT_EQ(written[40], written[39]);
    EXPECT_EQ(written[48], written[18]);
}

// The menu's two skins switch back and forth in the windows that are open and in those opened
// later; a detach leaves the windows as they were without a skin.
TEST_F(SkinSwitchingTest, MenuHandlersSwitchSkinsLiveInEveryWindow) {
    const Shown classicBlue = SlotColours(3);
    const Shown coolBlack = SlotColours(4);

    OnLoginWindowCreated();
    EXPECT_EQ(ColoursShownAfterWaitingFor(coolBlack), coolBlack);
    OnSkinClassicBlueChosen();
    EXPECT_EQ(FileBytes(TempSkinFile()), BuiltInSkinFile(3));
    EXPECT_EQ(ColoursShownAfterWaitingFor(classicBlue), classicBlue);
    DetachSkin();
    EXPECT_EQ(ColoursShownAfterWaitingFor(m_unskinned), m_unskinned);

    // Choosing cool black while it is in force writes the same bytes again, as a new file.
    OnSkinCoolBlackChosen();
    const ino_t first = InodeOf(TempSkinFile());
    OnSkinCoolBlackChosen();
    EXPECT_NE(InodeOf(TempSkinFile()), first) << "the skin file is written again";
    EXPECT_EQ(FileBytes(TempSkinFile()), BuiltInSkinFile(4));
    EXPECT_EQ(ColoursShownAfterWaitingFor(coolBlack), coolBlack);

    CloseWindow();
    ASSERT_TRUE(OpenWindow());
    EXPECT_EQ(ColoursShownAfterWaitingFor(coolBlack), coolBlack) << "a window opened after the attach wears the skin";
}

// The skin sits below the colours that handlers give units, which keep their look under it.
TEST_F(SkinSwitchingTest, ColoursThatHandlersSetStayAboveTheSkin) {
    WriteProperty(Label, NumberProperty::BackColour, 0x000000FF);
    ASSERT_TRUE(toolkit_testing::RunUntil([] { return window_probe::ShownColour(Window, 12, 82) == 0x0000FF; }));
    OnSkinClassicBlueChosen();
    const Shown classicBlue = SlotColours(3);
    ASSERT_EQ(ColoursShownAfterWaitingFor(classicBlue), classicBlue);
    EXPECT_EQ(window_probe::ShownColour(Window, 12, 82), 0x0000FF);
}

// A link planted at the temporary skin path is replaced by the skin file, never followed: neither
// the file it leads to nor a missing target is written.
TEST_F(SkinSwitchingTest, LinkPlantedAtTheSkinPathIsNotWrittenThrough) {
    ScratchFolder elsewhere;
    PutFile(elsewhere / "victim", "victim's own bytes");
    for (const std::string& target : {elsewhere / "victim", elsewhere / "missing"}) {
        ::unlink(TempSkinFile().c_str());
        ASSERT_EQ(::symlink(target.c_str(), TempSkinFile().c_str()), 0) << target;
        ApplySkin(3);
        struct stat info {};
        ASSERT_EQ(::lstat(TempSkinFile().c_str(), &info), 0) << target;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << target;
        EXPECT_EQ(FileBytes(TempSkinFile()), BuiltInSkinFile(3)) << target;
        EXPECT_EQ(FileBytes(elsewhere / "victim"), "victim's own bytes") << target;
        EXPECT_EQ(elsewhere.Names(), (std::vector<std::string>{"victim"})) << target;
    }
    const Shown classicBlue = SlotColours(3);
    EXPECT_EQ(ColoursShownAfterWaitingFor(classicBlue), classicBlue);
}

// With no private folder for temporary files to be had, nothing is written and nothing attached.
TEST_F(SkinSwitchingTest, NoTemporaryFolderMeansNoSkin) {
    ScratchFolder scratch;
    EnvironmentOverride runtime("XDG_RUNTIME_DIR", std::nullopt);
    EnvironmentOverride tmp("TMPDIR", scratch / "missing");
    ASSERT_EQ(TempSkinFile(), "");
    OnSkinClassicBlueChosen();
    ProcessEvents();
    EXPECT_EQ(ShownColours(), m_unskinned);
    EXPECT_TRUE(scratch.Names().empty());
}

struct BadSkinCase {
    const char* name;
    std::string bytes;  // written to the file, unless it is made otherwise below
};

// A style sheet that would show at once: every window in this colour.
const std::string Visible = "window, dialog, messagedialog {\n    background-color: #102030;\n}\n";

// Skin files the library must refuse whole. Each would change the window's colour if any part of it
// were applied.
std::vector<BadSkinCase> BadSkinFiles() {
    const std::string sky(BuiltInSkinFile(1));
    return {
        {"missing", ""},
        {"empty", ""},
        {"only the four bytes", ".LSK"},
        {"another format's bytes", ".LSX" + Visible},
        {"no bytes before the style sheet", Visible},
        {"truncated inside a rule", sky.substr(0, sky.find("background-color", sky.find("button {")) + 20)},
        {"unknown property", ".LSK" + Visible + "button {\n    shine: 3;\n}\n"},
        {"a NUL byte", ".LSK" + Visible + std::string(1, '\0') + "button { }\n"},
        {"not UTF-8", ".LSK" + Visible + "/* \xFF\xFE */\n"},
        {"a folder", ""},
        {"a FIFO", ""},
        {"far too large", ".LSK" + Visible + "/*" + std::string(5 << 20, 'x') + "*/\n"},
    };
}

TEST_F(SkinSwitchingTest, BadSkinFilesAttachNothingAndLeaveTheSkinInForce) {
    ScratchFolder folder;
    const Shown classicBlue = SlotColours(3);
    for (const bool skinInForce : {true, false}) {
        if (skinInForce) {
            OnSkinClassicBlueChosen();
        } else {
            DetachSkin();
        }
        const Shown before = skinInForce ? classicBlue : m_unskinned;
        ASSERT_EQ(ColoursShownAfterWaitingFor(before), before);
        for (const BadSkinCase& c : BadSkinFiles()) {
            const std::string path = folder / "bad.lsk";
            std::filesystem::remove_all(path);
            if (c.name == std::string("a folder")) {
                ::mkdir(path.c_str(), 0700);
            } else if (c.name == std::string("a FIFO")) {
                ::mkfifo(path.c_str(), 0600);
            } else if (c.name != std::string("missing")) {
                PutFile(path, c.bytes);
            }
            CallSkinAttachEx(path, "");
            ProcessEvents();
            EXPECT_EQ(ShownColours(), before) << c.name << (skinInForce ? ", over a skin" : ", with no skin");
        }
    }
    // The same path with a good file attaches it: the path itself was no reason to refuse.
    PutFile(folder / "bad.lsk", ".LSK" + Visible);
    CallSkinAttachEx(folder / "bad.lsk", "any password");
    EXPECT_TRUE(toolkit_testing::RunUntil([] { return ShownColours().window == 0x302010; }));
}

}  // namespace
