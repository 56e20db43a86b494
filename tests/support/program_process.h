#pragma once
// The real program started as a user starts it, in a home of the test's own, and watched from
// outside: its windows found on the display by their title and process, closed as a window manager
// closes them, its memory map and standard error read, and its end awaited.
//
//     program_process::Program program(CHENGLAN_BINARY, home.Path());
//     const Window login = program.WaitForWindow(program_process::LoginTitle);
//     program.Close(login);
//     EXPECT_EQ(program.WaitForEnd(), 0);

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace program_process {

inline constexpr const char* LoginTitle = "澄岚影匣 - 常规档1.1.0.4版本";

// Runs the check every 100 ms until it holds or the time is up; whether it held.
inline bool WaitUntil(const std::function<bool()>& check,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (check()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

inline std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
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
inline std::string WindowTitle(Display* display, Window window) {
    std::string title;
    ReadWindowProperty(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), 1024,
                       [&title](const unsigned char* data, int, unsigned long count) {
                           title.assign(reinterpret_cast<const char*>(data), count);
                       });
    return title;
}

// The process that shows the window, as GTK records it; 0 when unknown.
inline pid_t WindowPid(Display* display, Window window) {
    pid_t pid = 0;
    ReadWindowProperty(display, window, "_NET_WM_PID", XA_CARDINAL, 1,
                       [&pid](const unsigned char* data, int format, unsigned long count) {
                           if (format == 32 && count == 1) {
                               pid = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(data));
                           }
                       });
    return pid;
}

// Windows whose name holds the text, as xdotool finds them.
inline std::vector<Window> SearchWindows(const std::string& text) {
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

// Other tests' windows come and go on the same display while a test looks at them; a window that
// vanished between the search and the look is simply not the one sought.
inline int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

class Program {
public:
    // Starts the program with HOME in the home, XDG_DATA_HOME in its "data" and XDG_RUNTIME_DIR in its
    // "runtime" (the test makes those folders as it needs them), the further variables given, and its
    // standard error written to the file "stderr" in the home.
    Program(const std::string& binary, const std::string& home,
            const std::vector<std::pair<std::string, std::string>>& environment = {})
        : m_errorFile(home + "/stderr") {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that failed on its way
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
            for (const auto& [name, value] : environment) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            const int error = ::open(m_errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (error >= 0) {
                ::dup2(error, 2);
            }
            ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_display = XOpenDisplay(nullptr);
        XSetErrorHandler(IgnoreXError);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    // Kills the program when it is still running.
    ~Program() {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }

    pid_t Pid() const { return m_pid; }

    // The window of this process with exactly this title, once the display has it; 0 when none came
    // in time, or the process ended first.
    Window WaitForWindow(const std::string& title, std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
        Window found = 0;
        if (m_display == nullptr || m_pid <= 0) {
            return 0;
        }
        WaitUntil(
            [&] {
                for (Window candidate : SearchWindows(title)) {
                    // Other test programs on the same display may show windows with the same title.
                    if (WindowTitle(m_display, candidate) == title && WindowPid(m_display, candidate) == m_pid) {
                        found = candidate;
                    }
                }
                return found != 0 || Ended();
            },
            timeout);
        return found;
    }

    // What a window manager sends when the user presses the window's close button.
    void Close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

    // Whether the process has ended (it is reaped then).
    bool Ended() {
        if (!m_status && m_pid > 0) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = status;
            }
        }
        return m_status.has_value();
    }

    // The exit code once the process has ended by itself in time; nothing when it has not, or when a
    // signal ended it (WaitStatus tells which).
    std::optional<int> WaitForEnd(std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
        WaitUntil([this] { return Ended(); }, timeout);
        if (m_status && WIFEXITED(*m_status)) {
            return WEXITSTATUS(*m_status);
        }
        return std::nullopt;
    }

    // The wait status of the ended process; nothing while it runs.
    std::optional<int> WaitStatus() const { return m_status; }

    // The memory map of the running process, as /proc shows it.
    std::string MemoryMap() const { return FileText("/proc/" + std::to_string(m_pid) + "/maps"); }

    // What the process has written to its standard error so far.
    std::string StandardError() const { return FileText(m_errorFile); }

private:
    pid_t m_pid = -1;
    std::string m_errorFile;
    Display* m_display = nullptr;
    std::optional<int> m_status;
};

}  // namespace program_process
