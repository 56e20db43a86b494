// Every test binary runs with a home of its own: HOME and the XDG folders point into a fresh folder
// under the temporary directory, made before main and removed when the binary ends, so no test (nor
// a program a test starts, nor a library the tests load) reads or writes the user's real folders.
// A test binary that its own test started again (a death test's child) keeps its parent's home.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Names the home that a test binary made, for the processes it starts.
constexpr const char* HomeVariable = "CHENGLAN_TEST_HOME";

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
        m_path = pattern;
        m_owner = ::getpid();
        for (const char* folder : {"/data", "/config", "/cache", "/state", "/runtime"}) {
            ::mkdir((m_path + folder).c_str(), 0700);
        }
        ::setenv("HOME", m_path.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_path + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_path + "/config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_path + "/cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (m_path + "/state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_path + "/runtime").c_str(), 1);
        ::setenv(HomeVariable, m_path.c_str(), 1);
        // Mesa writes its shader cache as the process ends, after this home is gone.
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;
    ~PrivateHome() {
        // A forked child that ends through exit() must not take its parent's home away.
        if (!m_path.empty() && ::getpid() == m_owner) {
            std::error_code error;
            std::filesystem::remove_all(m_path, error);
        }
    }

private:
    std::string m_path;
    pid_t m_owner = 0;
};

const PrivateHome privateHome;

}  // namespace
