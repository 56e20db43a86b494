// Toast notices with real GTK windows under the test display: the levels and tops of the fade as
// the window gets them, the look of the toast once opaque, the optional values, and events handled
// in the middle of a toast.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "accounts/register_window_units.h"
#include "accounts/toast.h"
#include "accounts/toast_window_units.h"
#include "app/window_layouts.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/window_probe.h"
#include "window_watch.h"

namespace window_watch {
// Google Test finds PrintTo through the namespace of Level, so it has to sit in window_watch; it
// makes a failed comparison of level lists print each level as alpha and top.
inline void PrintTo(const Level& level, std::ostream* out) {
    *out << "{alpha " << level.alpha << ", top " << level.top << "}";
}
}  // namespace window_watch

namespace {

using namespace window_watch;
using window_probe::Geometry;

// Colours are in the 0x00BBGGRR form that the watch reads pixels in, so they compare directly with
// the look's colours and the corner pixel.
constexpr std::int64_t StoredBlue = 0x00FF8800;
constexpr std::int64_t White = 0x00FFFFFF;

// Each test gets a fresh fixture, so m_watch has no toasts at the start and its hooks are
// installed before any window maps.
class ToastTest : public testing::Test {
protected:
    void SetUp() override { RegisterBuiltInWindowLayouts(); }
    // This closes any toast or register window a failed test left open, then handles pending
    // events so the next test starts with no queued work.
    void TearDown() override {
        UnloadWindow(ToastWindow);
        UnloadWindow(RegisterWindow);
        ProcessEvents();
    }

    WindowWatch m_watch;
};

// The top a 60-pixel-high window gets when it is centred on the screen's work area.
std::int64_t CentredTop(int height) {
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor(gdk_display_get_default(), 0), &area);
    // Integer division rounds down. For example, a work area at y 0 and 1080 high gives 0 + (1080
    // - 60) / 2 = 510.
    return area.y + (area.height - height) / 2;
}

TEST_F(ToastTest, MessageAloneFadesInComingDownHoldsAndFadesOutWithTheStoredLook) {
    ShowToast("登录失败！");
    // ShowToast runs the whole fade and the hold itself and returns only after the window is gone,
    // so the record is complete here.
    EXPECT_FALSE(WindowExists(ToastWindow)) << "the window goes before ShowToast returns";
    ASSERT_EQ(m_watch.Toasts().size(), 1u);
    const ToastRecord& toast = *m_watch.Toasts()[0];
    EXPECT_TRUE(toast.unmapped);

    // Transparent at once where the layout stores it; then 20 steps in, each one pixel lower, ending
    // at the centred top; then 20 steps out where it rests.
    const std::int64_t rest = CentredTop(60);
    // The first level is alpha 0 at the top stored in the layout (50), before the window is moved.
    std::vector<Level> expected{{0, 50}};
    for (int step = 1; step <= 20; ++step) {
        // At step 19 alpha is 247, and at step 20 it would be 260, so it is capped at 255. The top
        // rises one pixel per step and reaches rest at step 20.
        expected.push_back({std::min(13 * step, 255), rest - 20 + step});
    }
    for (int step = 1; step <= 20; ++step) {
        // Fading out from 247 at step 1 to 0 at step 20 gives 41 levels in all.
        expected.push_back({260 - 13 * step, rest});
    }
    EXPECT_EQ(toast.levels, expected);

    // The look is taken when alpha 255 is set, which is step 20, the last fade-in step.
    const ToastLook& look = toast.look;
    EXPECT_EQ(look.width, 168);
    EXPECT_EQ(look.height, 60);
    EXPECT_EQ(look.shape, (Geometry{0, 0, 168, 60}));
    // The label is the shape inset by 2 pixels on each side: 168 - 4 = 164 and 60 - 4 = 56.
    EXPECT_EQ(look.label, (Geometry{2, 2, 164, 56}));
    EXPECT_EQ(look.shapeNumber, 1);
    EXPECT_EQ(look.fillColour, StoredBlue);
    EXPECT_EQ(look.labelBackColour, StoredBlue);
    EXPECT_EQ(look.textColour, White);
    EXPECT_EQ(look.bold, 0);
    EXPECT_TRUE(look.fontFace.starts_with("宋体")) << look.fontFace;
    EXPECT_NE(look.fontFace.find("Noto Serif CJK SC"), std::string::npos) << "the face that stands in for 宋体";
    EXPECT_EQ(look.caption, "登录失败！");
    // Every pixel is the blue or the white text (with its smoothed edges), corners included.
    EXPECT_EQ(look.cornerColour, StoredBlue);
    EXPECT_EQ(look.pixels.other, 0);
    EXPECT_GT(look.pixels.text, 100) << "the text shows";
    // More than half of the 10080 pixels, which is 5040, must be the plain fill.
    EXPECT_GT(look.pixels.fill, 168 * 60 / 2);
}

// The fields up to height are the arguments passed to ShowToast, where 0, "" or false mean the
// value is not given. The fields after them are what the toast should show.
struct OptionCase {
    const char* name;
    int shape;
    std::uint32_t backColour;
    std::uint32_t textColour;
    const char* fontName;
    bool fontBold;
    int width;
    int height;
    // What the toast shows.
    std::int64_t shownShape;
    Geometry window;  // left and top unused
    Geometry label;
    std::int64_t fill;
    std::int64_t text;
    std::int64_t bold;
    const char* face;  // what the face begins with
};

constexpr Geometry StoredSize{0, 0, 168, 60};
constexpr Geometry StoredLabel{2, 2, 164, 56};

// Shape 0 shows the stored shape 1, and shape 6 shows 0. Width or height alone is ignored. A bold
// flag takes effect only together with a face. With both 300 and 80 given, the label is 296 by 76.
const OptionCase optionCases[] = {
    {"shape 6 gives shape 0", 6, 0, 0, "", false, 0, 0, 0, StoredSize, StoredLabel, StoredBlue, White, 0, "宋体"},
    {"shape 3 is kept", 3, 0, 0, "", false, 0, 0, 3, StoredSize, StoredLabel, StoredBlue, White, 0, "宋体"},
    {"width without height", 0, 0, 0, "", false, 300, 0, 1, StoredSize, StoredLabel, StoredBlue, White, 0, "宋体"},
    {"height without width", 0, 0, 0, "", false, 0, 80, 1, StoredSize, StoredLabel, StoredBlue, White, 0, "宋体"},
    {"width and height", 0, 0, 0, "", false, 300, 80, 1, {0, 0, 300, 80}, {2, 2, 296, 76}, StoredBlue, White, 0,
     "宋体"},
    {"back colour", 0, 0x000000FF, 0, "", false, 0, 0, 1, StoredSize, StoredLabel, 0x000000FF, White, 0, "宋体"},
    {"text colour alone", 0, 0, 0x0000FF00, "", false, 0, 0, 1, StoredSize, StoredLabel, StoredBlue, 0x0000FF00, 0,
     "宋体"},
    {"bold without a face", 0, 0, 0, "", true, 0, 0, 1, StoredSize, StoredLabel, StoredBlue, White, 0, "宋体"},
    {"face and bold", 0, 0, 0, "Noto Sans CJK SC", true, 0, 0, 1, StoredSize, StoredLabel, StoredBlue, White, 1,
     "Noto Sans CJK SC"},
    {"face without bold", 0, 0, 0, "Noto Sans CJK SC", false, 0, 0, 1, StoredSize, StoredLabel, StoredBlue, White, 0,
     "Noto Sans CJK SC"},
};

// All cases share one watch, so toast i is the i-th record. The count check also shows that each
// ShowToast finished before the next one started.
TEST_F(ToastTest, OptionalValuesChangeOnlyWhatTheyGive) {
    for (std::size_t i = 0; i < std::size(optionCases); ++i) {
        const OptionCase& c = optionCases[i];
        ShowToast("提示", c.shape, c.backColour, c.textColour, c.fontName, c.fontBold, c.width, c.height);
        ASSERT_EQ(m_watch.Toasts().size(), i + 1) << c.name;
        const ToastRecord& toast = *m_watch.Toasts()[i];
        EXPECT_EQ(toast.levels.size(), 41u) << c.name;
        const ToastLook& look = toast.look;
        EXPECT_EQ(look.shapeNumber, c.shownShape) << c.name;
        EXPECT_EQ(look.width, c.window.width) << c.name;
        EXPECT_EQ(look.height, c.window.height) << c.name;
        EXPECT_EQ(look.shape, (Geometry{0, 0, c.window.width, c.window.height})) << c.name;
        EXPECT_EQ(look.label, c.label) << c.name;
        EXPECT_EQ(look.fillColour, c.fill) << c.name;
        EXPECT_EQ(look.labelBackColour, c.fill) << c.name;
        EXPECT_EQ(look.textColour, c.text) << c.name;
        EXPECT_EQ(look.bold, c.bold) << c.name;
        EXPECT_TRUE(look.fontFace.starts_with(c.face)) << c.name << ": " << look.fontFace;
        EXPECT_GT(look.pixels.text, 50) << c.name;
        // Only shape 1 fills the corners, so only that shape is checked for corner colour and for
        // having no stray pixels.
        if (c.shownShape == 1) {
            EXPECT_EQ(look.pixels.other, 0) << c.name << ": only the fill and the text show";
            EXPECT_EQ(look.cornerColour, c.fill) << c.name;
        } else {
            EXPECT_NE(look.cornerColour, c.fill) << c.name << ": the shape leaves the corner unfilled";
        }
    }
}

int backClicks = 0;
// RecordBackClick takes no arguments, so it reports through these file-level variables. This one
// records whether the toast was still open when the click was handled.
bool toastOpenAtBackClick = false;
void RecordBackClick() {
    backClicks++;
    toastOpenAtBackClick = WindowExists(ToastWindow);
}

TEST_F(ToastTest, ClickOnAnotherWindowsButtonIsHandledBeforeShowToastReturns) {
    static const EventBinding events[] = {{BackButton.unitId, UnitEvent::Clicked, RecordBackClick}};
    RegisterWindowLayout({"/chenglan/ui/RegisterWindow.ui", RegisterWindowUnits, events});
    LoadWindow(RegisterWindow, WindowMode::Ordinary);
    ASSERT_TRUE(window_probe::WaitUntilShown(BackButton));
    // Clicks made while the register window was opening are not counted.
    backClicks = 0;
    m_watch.onLevel = [](const ToastRecord& toast, const Level&) {
        // Step 10 is in the middle of the fade-in. The queued press and release are handled only
        // if ShowToast keeps running the main loop during its fade.
        if (toast.Step() == 10) {
            QueueClick(BackButton);
        }
    };
    ShowToast("提示");
    EXPECT_EQ(backClicks, 1);
    EXPECT_TRUE(toastOpenAtBackClick);
    ASSERT_EQ(m_watch.Toasts().size(), 1u);
    EXPECT_EQ(m_watch.Toasts()[0]->levels.size(), 41u) << "the toast runs on to its end";
}

TEST_F(ToastTest, ToastAskedForDuringAToastReplacesIt) {
    // returns is static so the lambdas inside can use it without capturing anything.
    static std::vector<std::string> returns;
    returns.clear();
    m_watch.onLevel = [this](const ToastRecord& toast, const Level&) {
        // Only the first toast triggers this, so the second toast's own step 10 does not start a
        // third toast.
        if (&toast == m_watch.Toasts().front().get() && toast.Step() == 10) {
            // The second ShowToast runs from the first toast's main loop, nested inside it, and
            // finishes before control goes back to the first.
            Soon([] {
                ShowToast("第二个");
                returns.push_back("second");
                // Runs only if the first toast goes on letting events through.
                Soon([] { returns.push_back("events after the second"); });
            });
        }
    };
    ShowToast("第一个");
    returns.push_back("first");

    EXPECT_EQ(returns, (std::vector<std::string>{"second", "first"})) << "the first returns at once";
    EXPECT_FALSE(WindowExists(ToastWindow));
    ASSERT_EQ(m_watch.Toasts().size(), 2u);
    const ToastRecord& first = *m_watch.Toasts()[0];
    const ToastRecord& second = *m_watch.Toasts()[1];
    // The first toast stops where the second began and touches no window after it.
    EXPECT_EQ(first.levels.size(), 11u);
    // The first toast's last level is step 10, and 13 × 10 = 130. It sets no level after the
    // second toast ends.
    EXPECT_EQ(first.levels.back().alpha, 130);
    EXPECT_TRUE(first.unmapped);
    EXPECT_EQ(second.levels.size(), 41u);
    EXPECT_EQ(second.levels.back().alpha, 0);
    EXPECT_EQ(second.look.caption, "第二个");
    // The first window is unmapped before the second one maps, so the two toasts never show
    // together.
    EXPECT_EQ(m_watch.Log(), (std::vector<std::string>{"map:ToastWindow", "unmap:ToastWindow", "map:ToastWindow",
                                                       "unmap:ToastWindow"}));
}

}  // namespace
