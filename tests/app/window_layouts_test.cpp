// The built-in window layouts: their files match their unit declarations, the framed windows' client
// areas and the login picture take the stored sizes, and the skins colour the open windows.

#include <gtest/gtest.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/help_window_units.h"
#include "accounts/login_window_units.h"
#include "accounts/sample_links_window_units.h"
#include "app/window_layouts.h"
#include "core/catalogue.h"
#include "core/main_window_units.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "skins/skin_table.h"
#include "support/host_variables.h"
#include "support/loopback_server.h"
#include "support/skin_colours.h"
#include "support/window_probe.h"
#include "window_layouts_fixture.h"

namespace {

using namespace window_layouts_test;
using namespace window_probe;
using toolkit_testing::RunUntil;
using toolkit_testing::UnitWidget;

// The ids of the objects in a compiled-in layout file.
std::set<std::string> LayoutFileIds(std::string_view resourcePath) {
    GBytes* bytes = g_resources_lookup_data(std::string(resourcePath).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) {
        return {};
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const std::string text(data, size);
    g_bytes_unref(bytes);
    std::set<std::string> ids;
    static const std::regex idAttribute(R"re(\bid="([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), idAttribute); it != std::sregex_iterator(); ++it) {
        ids.insert((*it)[1]);
    }
    return ids;
}

TEST_F(WindowLayoutsTest, EveryLayoutFileIdIsADeclaredUnitAndEveryUnitHasOne) {
    std::set<std::uint32_t> windowIds;
    for (const WindowLayout& layout : BuiltInWindowLayouts()) {
        const std::string file(layout.resourcePath);
        EXPECT_TRUE(windowIds.insert(WindowOf(layout).windowId).second) << file << ": window id used twice";
        std::set<std::string> declared;
        std::set<std::uint32_t> unitIds;
        for (const Unit& unit : layout.units) {
            EXPECT_TRUE(declared.insert(std::string(unit.name)).second) << file << ": " << unit.name << " twice";
            EXPECT_TRUE(unitIds.insert(unit.unitId).second) << file << ": the id of " << unit.name << " twice";
            EXPECT_EQ(unit.windowId, WindowOf(layout).windowId) << file << ": " << unit.name;
        }
        const std::set<std::string> inFile = LayoutFileIds(layout.resourcePath);
        ASSERT_FALSE(inFile.empty()) << file << " is not compiled in";
        for (const std::string& id : inFile) {
            EXPECT_TRUE(declared.contains(id)) << file << ": \"" << id << "\" has no unit declaration";
        }
        for (const std::string& name : declared) {
            EXPECT_TRUE(inFile.contains(name)) << file << ": unit " << name << " has no object in the file";
        }
    }
}

// The size of a window's client area as GTK gives it to the window.
Size WindowSize(WindowRef window) {
    Size size;
    gtk_window_get_size(GTK_WINDOW(UnitWidget({window.windowId, window.windowUnitId})), &size.first, &size.second);
    return size;
}

TEST_F(WindowLayoutsTest, FramedWindowsGiveTheirClientAreaTheStoredSizeLessTheFrame) {
    // The layouts store a window's outer size, with the 3-pixel borders and the 22-pixel caption of
    // the platform they were drawn on.
    struct Case {
        const char* name;
        WindowRef window;
        int width;
        int height;
    };
    const Case cases[] = {
        {"login window, stored 449 by 292", LoginWindow, 443, 264},
        {"main window, stored 924 by 503", MainWindow, 918, 475},
        {"usage notes, stored 924 by 363", HelpWindow, 918, 335},
        {"sample links, stored 728 by 110", SampleLinksWindow, 722, 82},
    };
    for (const Case& c : cases) {
        RegisterWindowLayout(UnitsOnly(c.window));
        LoadWindow(c.window, WindowMode::Ordinary);
        ASSERT_TRUE(WaitUntilShown({c.window.windowId, c.window.windowUnitId})) << c.name;
        EXPECT_TRUE(gtk_window_get_decorated(GTK_WINDOW(UnitWidget({c.window.windowId, c.window.windowUnitId}))))
            << c.name;
        EXPECT_EQ(WindowSize(c.window), Size(c.width, c.height)) << c.name;
        EXPECT_EQ(ContentSize(c.window), Size(c.width, c.height)) << c.name;
        UnloadWindow(c.window);
        ProcessEvents();
    }
}

TEST_F(WindowLayoutsTest, MainWindowUnitsKeepTheirPlacesInTheClientArea) {
    RegisterWindowLayout(UnitsOnly(MainWindow));
    LoadWindow(MainWindow, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(MainWindowUnit));
    EXPECT_EQ(GeometryOf(PlayerView), (Geometry{0, 0, 776, 352}));
    EXPECT_EQ(GeometryOf(AnnouncementLabel), (Geometry{8, 432, 904, 16}));
    // The playlist group runs 10 pixels past the client area's right edge.
    const Geometry group = GeometryOf(PlaylistGroup);
    EXPECT_EQ(group, (Geometry{776, -1, 152, 353}));
    EXPECT_EQ(group.left + group.width - ContentSize(MainWindow).first, 10);
}

TEST_F(WindowLayoutsTest, LoginPictureFillsTheClientAreaToItsBottomEdge) {
    RegisterWindowLayout(UnitsOnly(LoginWindow));
    LoadWindow(LoginWindow, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(LoginWindowUnit));
    GtkWidget* picture = UnitWidget(LoginBackground);
    ASSERT_EQ(GeometryOf(LoginBackground), (Geometry{0, 0, 520, 264}));
    // Along the bottom rows the window shows the picture box's own pixels; a strip of the window's
    // background below the picture, or a picture cut short, does not.
    ASSERT_TRUE(RunUntil([picture] { return ShownColour(LoginWindow, 40, 200) == DrawnColour(picture, 40, 200); }));
    const auto [width, height] = ContentSize(LoginWindow);
    int strip = 0;
    std::string first;
    for (int y : {height - 2, height - 1}) {
        for (int x = 0; x < width; x += 13) {
            const std::int64_t shown = ShownColour(LoginWindow, x, y);
            if (shown < 0 || shown != DrawnColour(picture, x, y)) {
                strip += 1;
                if (first.empty()) {
                    first = std::to_string(x) + ", " + std::to_string(y);
                }
            }
        }
    }
    EXPECT_EQ(strip, 0) << "the first pixel that is not the picture's: " << first << " of " << width << " by "
                        << height;
}

// The advert page shows in the whole of the frame that cuts it, its top rows included: WebKit's
// accelerated drawing of a view cut at its top and bottom left the frame's first rows unpainted.
// The window is read off the screen, moved where no other test's window lies.
TEST_F(WindowLayoutsTest, AdvertPageFillsItsFrameFromTheTopRow) {
    constexpr std::int64_t PageColour = 0x5F9A3C;  // #3c9a5f as 0x00BBGGRR
    LoopbackServer advert(MakeResponse("200 OK", "Content-Type: text/html\r\n",
                                       "<!doctype html><body style=\"margin:0;background:#3c9a5f\"></body>"));
    host_variables::PointAllAt(advert.HostAndPort());
    LoadFirstWindow(LoginWindow);
    ASSERT_TRUE(WaitUntilShown(AdvertView));
    constexpr int Left = 1100;
    constexpr int Top = 150;
    MoveUnit(LoginWindowUnit, Left, Top);
    // The frame's column 10, from its top row to its bottom row (72 rows), as the screen shows it.
    const auto frameColumn = [] {
        std::vector<std::int64_t> column;
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), Left + 10, Top, 1, 72);
        if (shot == nullptr) {
            return column;
        }
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        for (int y = 0; y < 72; ++y) {
            const guchar* pixel = pixels + y * gdk_pixbuf_get_rowstride(shot);
            column.push_back(pixel[0] | (pixel[1] << 8) | (pixel[2] << 16));
        }
        g_object_unref(shot);
        return column;
    };
    const std::vector<std::int64_t> page(72, PageColour);
    EXPECT_TRUE(RunUntil([&] { return frameColumn() == page; }, std::chrono::seconds(20)));
    const std::vector<std::int64_t> shown = frameColumn();
    for (std::size_t y = 0; y < shown.size(); ++y) {
        EXPECT_EQ(shown[y], PageColour) << "row " << y << " of the advert frame";
    }
}

// The program opens in the cool-black skin: the login window's creation attaches it with the real
// skin library, installed from the program's image. The skin menu's two items switch every open
// window between classic blue and cool black, and the login window's picture keeps its look.
TEST_F(WindowLayoutsTest, LoginWindowOpensInCoolBlackAndTheMenuSwitchesSkins) {
    host_variables::PointAllAt(host_variables::ClosedPort);
    InitCatalogue();
    struct Look {
        std::int64_t editBox;
        std::int64_t window;
    };
    const auto lookOf = [](int slot) {
        return Look{skin_colours::RuleColour(BuiltInSkinFile(slot), "entry"),
                    skin_colours::RuleColour(BuiltInSkinFile(slot), skin_colours::WindowRule)};
    };
    const Look coolBlack = lookOf(4);
    const Look classicBlue = lookOf(3);
    // The login window's account box, and the main window below its units, where the window itself shows.
    const auto shows = [](const Look& login, const Look* main) {
        return RunUntil([&] {
            WaitForFrame(LoginWindow);
            WaitForFrame(MainWindow);
            return ShownColour(LoginWindow, 250, 118) == login.editBox &&
                   (main == nullptr || ShownColour(MainWindow, 500, 462) == main->window);
        });
    };

    LoadFirstWindow(LoginWindow);
    ASSERT_TRUE(WaitUntilShown(LoginButton));
    EXPECT_TRUE(shows(coolBlack, nullptr));
    const std::int64_t sea = ShownColour(LoginWindow, 40, 255);
    EXPECT_TRUE(((sea >> 16) & 0xFF) > 0x30 && ((sea >> 16) & 0xFF) > (sea & 0xFF)) << "the picture shows, not the skin";

    LoadWindow(MainWindow, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(PlayButton));
    EXPECT_TRUE(shows(coolBlack, &coolBlack));
    toolkit_testing::ChooseMenuItem(ClassicBlueItem);
    EXPECT_TRUE(shows(classicBlue, &classicBlue));
    toolkit_testing::ChooseMenuItem(CoolBlackItem);
    EXPECT_TRUE(shows(coolBlack, &coolBlack));

    UnloadWindow(MainWindow);
    ProcessEvents();
    FreeCatalogue();
}

}  // namespace
