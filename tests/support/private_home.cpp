// Every test binary runs with a home of its own: HOME and the XDG folders point into a fresh folder
// under the temporary directory, made before main, so no test (nor a program a test starts, nor a
// library the tests load) reads or writes the user's real folders.
//
// WebKit's helper processes and GLib's settings writer outlive a test process by a moment and still
// write into the home as they end. So before main the binary splits in two: the test runs on in a
// child, and the original process waits until the child and every process it left behind have
// ended, removes the home and ends as the child ended. (In a debugger, follow the child.) A test
// binary that its own test started again (a death test's child) keeps its parent's home.

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Names the home that a test binary made, for the processes it starts.
constexpr const char* HomeVariable = "CHENGLAN_TEST_HOME";

// How long the home waits for processes that the test left behind; cleaning up never holds a run.
constexpr std::chrono::seconds LongestStray{30};

void RemoveHome(const std::string& home) {
    std::error_code error;
    std::filesystem::remove_all(home, error);
}

// The original process from here on: waits for the test, then for what it left behind, which this
// process inherits as their subreaper; removes the home; ends with the test's status.
[[noreturn]] void OutliveTheTest(pid_t test, const std::string& home) {
    int status = 0;
    while (::waitpid(test, &status, 0) < 0 && errno == EINTR) {
    }
    const auto deadline = std::chrono::steady_clock::now() + LongestStray;
    for (;;) {
        const pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
        if (ended < 0 && errno != EINTR) break;  // no process left
        if (ended == 0) {
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    RemoveHome(home);
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

class PrivateHome {
public:
    PrivateHome() {
        const char* inherited = std::getenv(HomeVariable);
        const char* home = std::getenv("HOME");
        if (inherited != nullptr && home != nullptr && std::string(inherited) == home) {
            return;
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/chenglan-home-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("chenglan tests: cannot make a home of their own");
            std::_Exit(1);
        }
        const std::string path = pattern;
        for (const char* folder : {"/data", "/config", "/cache", "/state", "/runtime"}) {
            ::mkdir((path + folder).c_str(), 0700);
        }
        ::setenv("HOME", path.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (path + "/cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (path + "/state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (path + "/runtime").c_str(), 1);
        ::setenv(HomeVariable, path.c_str(), 1);

        // Set before the split: a subreaper is not inherited by the child.
        const pid_t original = ::getpid();
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        const pid_t test = ::fork();
        if (test > 0) {
            OutliveTheTest(test, path);
        }
        if (test == 0) {
            ::prctl(PR_SET_CHILD_SUBREAPER, 0);
            // Never outlive the original process (killed at a time-out, say).
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != original) std::_Exit(1);
            return;
        }
        // No second process to be had: remove the home at the end, as well as it goes.
        m_path = path;
        m_owner = original;
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;
    ~PrivateHome() {
        if (!m_path.empty() && ::getpid() == m_owner) RemoveHome(m_path);
    }

private:
    std::string m_path;
    pid_t m_owner = 0;
};

const PrivateHome privateHome;

}  // namespace
