#pragma once
// The skins' test window, with a unit of each kind a skin styles, and what its widgets show.

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/skin_colours.h"
#include "support/window_probe.h"

namespace skin_test {

inline constexpr std::uint32_t WindowId = 0x7E005001;
inline constexpr Unit WindowUnit{{WindowId, 0x06005001}, "SkinTestWindow"};
inline constexpr Unit Button{{WindowId, 0x16005002}, "SkinButton"};
inline constexpr Unit Edit{{WindowId, 0x16005003}, "SkinEdit"};
inline constexpr Unit Label{{WindowId, 0x16005004}, "SkinLabel"};
inline constexpr Unit Bar{{WindowId, 0x16005005}, "SkinBar"};
inline constexpr Unit Tree{{WindowId, 0x16005006}, "SkinTree"};
inline constexpr Unit Menu{{WindowId, 0x26005007}, "SkinMenu"};
inline constexpr Unit MenuItem{{WindowId, 0x26005008}, "SkinMenuItem"};
inline constexpr WindowRef Window = WindowOf(WindowUnit);

inline constexpr std::array units{WindowUnit, Button, Edit, Label, Bar, Tree, Menu, MenuItem};
inline const WindowLayout Layout{"/chenglan/tests/skins/SkinTestWindow.ui", units};

// Opens the test window and waits until it is shown; whether it is.
inline bool OpenWindow() {
    RegisterWindowLayout(Layout);
    LoadWindow(Window, WindowMode::Ordinary);
    return window_probe::WaitUntilShown(Button);
}

inline void CloseWindow() {
    UnloadWindow(Window);
    ProcessEvents();
}

// The colours the window's units show, each as 0x00BBGGRR.
struct Shown {
    std::int64_t window = -1;  // the window's own background, where no unit covers it
    std::int64_t edit = -1;    // inside the empty edit box
    std::int64_t tree = -1;    // inside the empty tree
    std::int64_t bar = -1;     // the trough of the empty progress bar
    std::int64_t menu = -1;    // the popup menu's background, as its style gives it
    bool operator==(const Shown&) const = default;
};

// How test messages show the colours: as #rrggbb, window first.
inline void PrintTo(const Shown& shown, std::ostream* out) {
    const auto hex = [out](const char* name, std::int64_t colour) {
        char text[16];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(colour & 0xFF),
                      static_cast<unsigned>((colour >> 8) & 0xFF), static_cast<unsigned>((colour >> 16) & 0xFF));
        *out << name << " " << (colour < 0 ? "none" : text) << " ";
    };
    hex("window", shown.window);
    hex("edit", shown.edit);
    hex("tree", shown.tree);
    hex("bar", shown.bar);
    hex("menu", shown.menu);
}

inline std::int64_t MenuBackground() {
    GtkWidget* menu = toolkit_testing::UnitWidget(Menu);
    if (menu == nullptr) return -1;
    GtkStyleContext* style = gtk_widget_get_style_context(menu);
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(style, gtk_style_context_get_state(style), "background-color", &colour, nullptr);
    if (colour == nullptr) return -1;
    const auto channel = [](double value) { return static_cast<std::int64_t>(value * 255 + 0.5); };
    const std::int64_t result = channel(colour->red) | channel(colour->green) << 8 | channel(colour->blue) << 16;
    gdk_rgba_free(colour);
    return result;
}

inline Shown ShownColours() {
    using window_probe::ShownColour;
    window_probe::WaitForFrame(Window);
    return {ShownColour(Window, 250, 170), ShownColour(Window, 110, 56), ShownColour(Window, 225, 60),
            ShownColour(Window, 78, 121), MenuBackground()};
}

// The colours a skin file gives the same places.
inline Shown SkinColours(std::string_view skin) {
    using skin_colours::RuleColour;
    return {RuleColour(skin, skin_colours::WindowRule), RuleColour(skin, "entry"), RuleColour(skin, "treeview.view"),
            RuleColour(skin, "progressbar trough"), RuleColour(skin, "menu, .menu, .context-menu")};
}

// Waits until the window shows these colours, for a second at most; what it shows then.
inline Shown ColoursShownAfterWaitingFor(const Shown& expected) {
    toolkit_testing::RunUntil([&expected] { return ShownColours() == expected; }, std::chrono::milliseconds(1000));
    return ShownColours();
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline void PutFile(const std::string& path, std::string_view bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ::chmod(path.c_str(), mode);
}

}  // namespace skin_test
