// Each test process gets a runtime folder and a temporary folder (TMPDIR) of its own inside the test
// run's home, as each login session has its own runtime folder: per-session files (the temporary
// skin file) of tests that run side by side must not meet, and no test may find or leave anything in
// a folder that the machine's other programs share, such as /tmp. The test command names the run's
// home in CHENGLAN_TEST_HOME and points XDG_RUNTIME_DIR and TMPDIR at the run's shared folders; a
// test binary started by hand keeps the folders it was given.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Moves the variable from the run's shared folder (home + shared) into a folder of this process's
// own inside it, closed to others. Leaves it alone when it names anything else: a child of a test
// that already has its own.
bool FolderOfItsOwn(const char* variable, const std::string& home, const char* shared) {
    const char* value = std::getenv(variable);
    if (value == nullptr || std::string(value) != home + shared) {
        return false;
    }
    const std::string own = std::string(value) + "/process-" + std::to_string(::getpid());
    if (::mkdir(own.c_str(), 0700) != 0) {
        return false;
    }
    ::setenv(variable, own.c_str(), 1);
    return true;
}

const bool foldersOfItsOwn = [] {
    const char* home = std::getenv("CHENGLAN_TEST_HOME");
    if (home == nullptr) {
        return false;
    }
    const bool runtime = FolderOfItsOwn("XDG_RUNTIME_DIR", home, "/runtime");
    const bool temporary = FolderOfItsOwn("TMPDIR", home, "/tmp");
    return runtime && temporary;
}();

}  // namespace
