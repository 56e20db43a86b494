// Each test process gets a runtime folder of its own inside the test run's home, as each login
// session has one: per-session files (the temporary skin file) of tests that run side by side must
// not meet. The test command names the run's home in CHENGLAN_TEST_HOME; a test binary started by
// hand keeps the folders it was given.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const bool runtimeFolderOfItsOwn = [] {
    const char* home = std::getenv("CHENGLAN_TEST_HOME");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (home == nullptr || runtime == nullptr || std::string(runtime) != std::string(home) + "/runtime") {
        return false;  // not the run's shared folder: a child of a test that already has its own
    }
    const std::string own = std::string(runtime) + "/process-" + std::to_string(::getpid());
    if (::mkdir(own.c_str(), 0700) != 0) {
        return false;
    }
    ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    return true;
}();

}  // namespace
