// One fresh process on the program's real path to the playlist, for playlist_bench: MainWindow
// opened as the program opens it, its created event starting the loader on the KXN.xml beside this
// program, while a 1 ms timer of high priority measures how long the main loop is kept from running.
// The toolkit is started first (GTK's own start belongs to the program's start, not to a window);
// with --after-login, LoginWindow is shown first instead (its advert view starting WebKit, as at
// start-up) and MainWindow opens a little later, LoginWindow then unloaded, as after a login.
//
// Prints one line of measures, "name=value" separated by spaces, all times in milliseconds from the
// moment MainWindow is asked to open:
//   start    how long the toolkit's start took (or LoginWindow's opening), before that moment
//   created  LoadWindow returned: the window is built and shown, its created event has run
//   loaded   the category bar reads its last position: the loader's last hand-over
//   shown    the whole playlist is in the tree (100 categories of 500 entries), or, without a
//            KXN.xml, the category bar's maximum reads 0
//   stall    the longest time the main loop could not run, LoadWindow itself included
//   stall_at when that stall ended
//   frames_stall  the longest once LoadWindow had returned: the window's first frames
//   rss_mb   resident memory two seconds after the window opened or once shown, whichever is later
//   peak_mb  the highest resident memory of the process

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "accounts/login_window_units.h"
#include "app/window_layouts.h"
#include "core/catalogue.h"
#include "core/main_window_units.h"
#include "core/playlist_loader.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/program.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "process_memory.h"
#include "support/host_variables.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The gaps between runs of a 1 ms timer of high priority: time in which the main loop could not run.
class StallMeter {
public:
    StallMeter() : m_last(Clock::now()) {
        m_source = g_timeout_add_full(G_PRIORITY_HIGH, 1, Tick, this, nullptr);
    }
    ~StallMeter() { g_source_remove(m_source); }
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    double LongestMilliseconds() const { return m_longest; }
    Clock::time_point LongestEnded() const { return m_longestEnded; }

private:
    static gboolean Tick(gpointer data) {
        auto* meter = static_cast<StallMeter*>(data);
        const auto now = Clock::now();
        const double gap = Milliseconds(meter->m_last, now);
        if (gap > meter->m_longest) {
            meter->m_longest = gap;
            meter->m_longestEnded = now;
        }
        meter->m_last = now;
        return G_SOURCE_CONTINUE;
    }

    guint m_source = 0;
    Clock::time_point m_last;
    Clock::time_point m_longestEnded;
    double m_longest = 0;
};

constexpr int Categories = 100;
constexpr int Entries = 500;

bool WholePlaylistShown() {
    if (toolkit_testing::ShownChildCount(CatalogueTree, 0) != Categories) return false;
    const TreeItem last = toolkit_testing::ShownChild(CatalogueTree, 0, Categories - 1);
    return toolkit_testing::ShownChildCount(CatalogueTree, last) == Entries;
}

}  // namespace

int main(int argc, char** argv) {
    const bool afterLogin = argc > 1 && std::strcmp(argv[1], "--after-login") == 0;
    host_variables::PointAllAt(host_variables::ClosedPort);
    const bool playlist = FileExists(ProgramDirectory() + "/" + std::string(PlaylistFileName));
    InitCatalogue();
    RegisterExitRoutine(FreeCatalogue);
    RegisterBuiltInWindowLayouts();
    const auto toolkitStart = Clock::now();
    if (afterLogin) {
        LoadFirstWindow(LoginWindow);
    } else {
        ProcessEvents();  // starts the toolkit
    }
    const double startMilliseconds = Milliseconds(toolkitStart, Clock::now());
    if (afterLogin) {
        toolkit_testing::RunUntil([] { return toolkit_testing::IsUnitVisible(LoginButton); });
        // The time a user takes at least to type an account and a password.
        const auto typed = Clock::now() + std::chrono::milliseconds(1500);
        toolkit_testing::RunUntil([&] { return Clock::now() >= typed; }, std::chrono::seconds(5));
    }

    std::optional<StallMeter> meter(std::in_place);
    const auto start = Clock::now();
    LoadWindow(MainWindow, WindowMode::Ordinary);
    if (afterLogin) UnloadWindow(LoginWindow);
    const auto created = Clock::now();
    std::optional<StallMeter> framesMeter(std::in_place);
    std::optional<Clock::time_point> loaded;
    std::optional<Clock::time_point> shown;
    const auto settled = created + std::chrono::seconds(2);
    toolkit_testing::RunUntil(
        [&] {
            const auto now = Clock::now();
            // The bar stands at its maximum once the last category is done (at 0 of 0 for no file);
            // until the loader writes it, it shows the stored 0 of 100.
            if (!loaded && ReadProperty(CategoryProgressBar, NumberProperty::Position) ==
                               ReadProperty(CategoryProgressBar, NumberProperty::Maximum)) {
                loaded = now;
            }
            if (!shown && (playlist ? WholePlaylistShown()
                                    : loaded && toolkit_testing::WaitForQueuedChanges(std::chrono::milliseconds(0)))) {
                shown = now;
            }
            return shown && now >= settled;
        },
        std::chrono::seconds(60));
    const double stall = meter->LongestMilliseconds();
    const double stallAt = Milliseconds(start, meter->LongestEnded());
    const double framesStall = framesMeter->LongestMilliseconds();
    framesMeter.reset();
    meter.reset();
    if (!shown) {
        std::fputs("playlist_first_open: the playlist was not shown within a minute\n", stderr);
        return 1;
    }
    std::printf("start=%.2f created=%.2f loaded=%.2f shown=%.2f stall=%.2f stall_at=%.1f frames_stall=%.2f rss_mb=%.2f "
                "peak_mb=%.2f\n",
                startMilliseconds, Milliseconds(start, created), loaded ? Milliseconds(start, *loaded) : -1.0,
                Milliseconds(start, *shown), stall, stallAt, framesStall, StatusMegabytes("VmRSS:"),
                StatusMegabytes("VmHWM:"));
    std::fflush(stdout);
    UnloadWindow(MainWindow);
    ExitProgram(0);
}
