// Starts the real program under the test display, in a home of the test's own: the login window
// appears with its exact title, the skin library has been installed by then, and closing the window
// as a window manager does ends the process with exit code 0.

#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "scratch_folder.h"

namespace {

constexpr const char* LoginTitle = "澄岚影匣 - 常规档1.1.0.4版本";

// Windows whose name holds the text, as xdotool finds them.
std::vector<Window> SearchWindows(const std::string& text) {
    std::vector<Window> found;
    const std::string command = "xdotool search --name '" + text + "' 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        unsigned long id = 0;
        while (std::fscanf(pipe, "%lu", &id) == 1) {
            found.push_back(static_cast<Window>(id));
        }
        pclose(pipe);
    }
    return found;
}

// Hands the window's property of the given type, up to `longs` 32-bit units of it, to
// use(data, format, count); does nothing when the window has no such property.
template <class Use>
void ReadWindowProperty(Display* display, Window window, const char* property, Atom type, long longs, Use use) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, longs, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        use(data, format, count);
        XFree(data);
    }
}

// The window's title as window managers read it; empty when it has none.
std::string WindowTitle(Display* display, Window window) {
    std::string title;
    ReadWindowProperty(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), 1024,
                       [&title](const unsigned char* data, int, unsigned long count) {
                           title.assign(reinterpret_cast<const char*>(data), count);
                       });
    return title;
}

// The process that shows the window, as GTK records it; 0 when unknown.
pid_t WindowPid(Display* display, Window window) {
    pid_t pid = 0;
    ReadWindowProperty(display, window, "_NET_WM_PID", XA_CARDINAL, 1,
                       [&pid](const unsigned char* data, int format, unsigned long count) {
                           if (format == 32 && count == 1) {
                               pid = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(data));
                           }
                       });
    return pid;
}

// Other tests' windows come and go on the same display while this test looks at them; a window that
// vanished between the search and the look is simply not the one sought.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// What a window manager sends when the user presses the close button.
void SendDeleteWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

TEST(StartupTest, LoginWindowAppearsAndClosingItEndsTheProgram) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display";
    }
    ScratchFolder home;
    ASSERT_EQ(::mkdir((home / "runtime").c_str(), 0700), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that failed on its way
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        execl(CHENGLAN_BINARY, CHENGLAN_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(IgnoreXError);
    Window login = 0;
    for (int attempt = 0; attempt < 300 && login == 0; ++attempt) {
        for (Window candidate : SearchWindows("常规档1.1.0.4版本")) {
            // Other test programs on the same display may show windows with the same title.
            if (WindowTitle(display, candidate) == LoginTitle && WindowPid(display, candidate) == program) {
                login = candidate;
            }
        }
        if (login == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (login == 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
        XCloseDisplay(display);
        FAIL() << "the login window did not appear";
    }

    // Start-up installed the skin library, the one this build made, before the login window came.
    std::ifstream installed(home / "data/chenglan/lumdra.dll", std::ios::binary);
    std::ifstream built(CHENGLAN_SKIN_LIBRARY, std::ios::binary);
    const std::string installedBytes{std::istreambuf_iterator<char>(installed), {}};
    const std::string builtBytes{std::istreambuf_iterator<char>(built), {}};
    EXPECT_FALSE(builtBytes.empty());
    EXPECT_TRUE(installedBytes == builtBytes) << "the skin library was installed at start-up";

    SendDeleteWindow(display, login);
    XCloseDisplay(display);

    int status = 0;
    pid_t ended = 0;
    for (int attempt = 0; attempt < 300 && ended == 0; ++attempt) {
        ended = waitpid(program, &status, WNOHANG);
        if (ended == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (ended == 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
        FAIL() << "the program did not end when its only window was closed";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
