// One fresh process on the program's real path to the announcement, for announcement_bench:
// MainWindow opened as the program opens it, its four hosts pointed by the bench at its stand-in
// server, and one press of the left mouse button on AnnouncementLabel made through the X server
// (XTest), as a user's click arrives. The press is made once the window has settled, two seconds
// after it was shown: time for its browser views to load their pages.
//
// Prints one line of measures, "name=value" separated by spaces:
//   shown_ms     from the press until the window has been painted with the label showing the
//                announcement
//   added_mb     the highest resident memory of the process from the press until then, above its
//                resident memory just before the press
//   shown_bytes  the length of the text that the label shows

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/window_layouts.h"
#include "core/catalogue.h"
#include "core/main_window_units.h"
#include "platform/program.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "process_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts the process's peak resident memory afresh from its resident memory now.
bool ResetPeakMemory() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return static_cast<bool>(clearRefs);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "announcement_press: %s\n", what);
    std::exit(1);
}

}  // namespace

int main() {
    InitCatalogue();
    RegisterExitRoutine(FreeCatalogue);
    RegisterBuiltInWindowLayouts();
    LoadWindow(MainWindow, WindowMode::Ordinary);
    const std::string hint = ReadProperty(AnnouncementLabel, TextProperty::Caption);
    GtkWidget* label = toolkit_testing::UnitWidget(AnnouncementLabel);
    if (label == nullptr || !toolkit_testing::RunUntil([] { return toolkit_testing::IsUnitVisible(AnnouncementLabel); }))
        Fail("the announcement label was not shown");
    const auto settled = Clock::now() + std::chrono::seconds(2);
    toolkit_testing::RunUntil([&] { return Clock::now() >= settled; }, std::chrono::seconds(5));

    // The label's middle row, a little way into its text, on the screen.
    GtkWidget* toplevel = gtk_widget_get_toplevel(label);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(label, toplevel, 20, gtk_widget_get_allocated_height(label) / 2, &x, &y);
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) Fail("no X display");
    XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
    XSync(display, False);
    toolkit_testing::RunUntil([] { return false; }, std::chrono::milliseconds(200));

    // The end of the first frame painted once the label holds something other than its hint.
    struct PaintWatch {
        std::string hint;
        std::optional<Clock::time_point> shown;
    } watch{hint, std::nullopt};
    GdkFrameClock* clock = gtk_widget_get_frame_clock(toplevel);
    const auto onPaint = +[](GdkFrameClock*, gpointer data) {
        auto* watch = static_cast<PaintWatch*>(data);
        if (!watch->shown && ReadProperty(AnnouncementLabel, TextProperty::Caption) != watch->hint)
            watch->shown = Clock::now();
    };
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(onPaint), &watch);

    if (!ResetPeakMemory()) Fail("the peak memory cannot be reset (/proc/self/clear_refs)");
    const double before = StatusMegabytes("VmRSS:");
    const auto pressed = Clock::now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    toolkit_testing::RunUntil([&] { return watch.shown.has_value(); }, std::chrono::seconds(300));
    const double peak = StatusMegabytes("VmHWM:");
    g_signal_handler_disconnect(clock, handler);
    XCloseDisplay(display);
    if (!watch.shown) Fail("the label did not show the announcement within five minutes");

    std::printf("shown_ms=%.2f added_mb=%.2f shown_bytes=%zu\n",
                std::chrono::duration<double, std::milli>(*watch.shown - pressed).count(), peak - before,
                ReadProperty(AnnouncementLabel, TextProperty::Caption).size());
    std::fflush(stdout);
    UnloadWindow(MainWindow);
    ExitProgram(0);
}
