#pragma once
// The fixture of the built-in windows' tests, and a window as they open and measure it.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <utility>
#include <vector>

#include "app/window_layouts.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "skins/skin_library_binding.h"
#include "support/built_in_layout.h"

// Not in an anonymous namespace: the tests of one suite in several files share one fixture type.
namespace window_layouts_test {

class WindowLayoutsTest : public testing::Test {
protected:
    // As at the program's start, the skin library is in place before any window opens: the login
    // window's creation binds it, once for the whole process.
    static void SetUpTestSuite() { InstallSkinLibrary(); }
    void SetUp() override { RegisterBuiltInWindowLayouts(); }
    void TearDown() override {
        for (const WindowLayout& layout : BuiltInWindowLayouts()) {
            UnloadWindow(WindowOf(layout));
        }
        ProcessEvents();
    }
};

// A layout's window without its handlers and stored addresses: only its widgets are looked at.
inline const WindowLayout& UnitsOnly(WindowRef window) {
    static std::vector<WindowLayout> layouts;
    const WindowLayout& builtIn = BuiltInLayoutOf(window);
    return layouts.emplace_back(WindowLayout{builtIn.resourcePath, builtIn.units});
}

using Size = std::pair<int, int>;

// The size of a window's client area as its content (the container of its units) is laid out.
inline Size ContentSize(WindowRef window) {
    GtkWidget* gtkWindow = toolkit_testing::UnitWidget({window.windowId, window.windowUnitId});
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(gtkWindow));
    return {gtk_widget_get_allocated_width(content), gtk_widget_get_allocated_height(content)};
}

}  // namespace window_layouts_test
