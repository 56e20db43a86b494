// Opening addresses through the desktop's real launcher: a handler of http addresses installed in a
// folder of the test's own, which XDG_DATA_HOME and XDG_CONFIG_HOME point at before GIO first reads
// them, records the arguments it is started with. A binary of its own, since GIO reads those
// variables once per process.

#include "platform/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

std::string root;

void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The handler's installation. It writes the number of arguments it got, "|", and its first
// argument to a file of its own under "got", renamed into place once whole.
class DesktopWithTestBrowser : public testing::Environment {
public:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "chenglan-shell-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* folder : {"/data", "/data/applications", "/config", "/none", "/got"}) {
            ASSERT_EQ(::mkdir((root + folder).c_str(), 0700), 0);
        }
        Put(root + "/record", "#!/bin/sh\n"
                              "part=$(mktemp '" + root + "/got/.part.XXXXXX') || exit 1\n"
                              "printf '%s|%s' \"$#\" \"$1\" > \"$part\"\n"
                              "mv \"$part\" '" + root + "/got/'\"${part##*.part.}\"\n");
        ASSERT_EQ(::chmod((root + "/record").c_str(), 0700), 0);
        Put(root + "/data/applications/chenglan-test-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + root +
                "/record %u\nMimeType=x-scheme-handler/http;\nNoDisplay=true\n");
        Put(root + "/config/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=chenglan-test-browser.desktop\n");
        // Only the test's own handler: no handler installed on the machine may answer instead.
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root + "/none").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root + "/none").c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        // Whatever a shell might make of an address would land here, where the test looks for it.
        m_oldFolder = std::filesystem::current_path();
        std::filesystem::current_path(root);
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::current_path(m_oldFolder, error);
        std::filesystem::remove_all(root, error);
    }

private:
    std::filesystem::path m_oldFolder;
};

[[maybe_unused]] testing::Environment* const desktop = testing::AddGlobalTestEnvironment(new DesktopWithTestBrowser);

// What the handler recorded of each start so far, in no particular order.
std::vector<std::string> Recorded() {
    std::vector<std::string> starts;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/got")) {
        if (entry.path().filename().string().front() == '.') continue;
        std::ifstream file(entry.path(), std::ios::binary);
        starts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return starts;
}

// Waits for the handler to have been started this many times.
bool WaitForStarts(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Recorded().size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// What the installation put in the test's folder; a command run from an address would add to it.
const std::vector<std::string> InstalledNames = {"config", "data", "got", "none", "record"};

std::vector<std::string> NamesInRoot() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct AddressCase {
    const char* name;
    std::string address;
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << c.name;
}

// Each test counts the handler's starts from none.
class LaunchTest : public testing::Test {
protected:
    void SetUp() override {
        for (const auto& entry : std::filesystem::directory_iterator(root + "/got")) {
            std::filesystem::remove(entry.path());
        }
    }
};

// The browser gets the address as its one argument, byte for byte: nothing in it is read by a shell.
class OpenInBrowserTest : public LaunchTest, public testing::WithParamInterface<AddressCase> {};

TEST_P(OpenInBrowserTest, HandlerGetsTheAddressAsItsOneArgument) {
    const AddressCase& c = GetParam();
    ASSERT_TRUE(OpenInBrowser(c.address)) << c.name;
    ASSERT_TRUE(WaitForStarts(1)) << c.name;
    EXPECT_EQ(Recorded(), std::vector<std::string>{"1|" + c.address}) << c.name;
    EXPECT_EQ(NamesInRoot(), InstalledNames) << c.name << ": part of the address ran as a command";
}

std::vector<AddressCase> Addresses() {
    return {
        {"plain", "http://127.0.0.1:9/"},
        {"path and query", "http://127.0.0.1:9/a/b.html?x=1&y=2#top"},
        {"spaces and quotes", "http://127.0.0.1:9/a b?q='single' \"double\""},
        {"shell syntax", "http://127.0.0.1:9/;touch ran;$(touch ran)`touch ran`|touch ran&&touch ran>x<y*"},
        {"percent, backslash and field codes", "http://127.0.0.1:9/%u%f%%20\\n\\"},
        {"Chinese path", "http://127.0.0.1:9/澄岚影匣"},
        {"capital scheme", "HTTP://127.0.0.1:9/"},
    };
}

INSTANTIATE_TEST_SUITE_P(Addresses, OpenInBrowserTest, testing::ValuesIn(Addresses()),
                         [](const testing::TestParamInfo<AddressCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Addresses that are no web addresses start nothing; an https address, for which the test's desktop
// has no handler, makes the launch fail. Each gives false; the handler's one start, for the address
// opened last, shows that none of the others reached it.
using OpenInBrowserFailureTest = LaunchTest;

TEST_F(OpenInBrowserFailureTest, FalseAndNothingStarted) {
    const AddressCase refused[] = {
        {"empty", ""},
        {"file", "file:///etc/passwd"},
        {"desktop file", "file://" + root + "/data/applications/chenglan-test-browser.desktop"},
        {"script", "javascript:alert(1)"},
        {"other scheme", "ftp://127.0.0.1:9/"},
        {"no authority", "http:/127.0.0.1/"},
        {"bare path", root + "/record"},
        {"zero byte inside", "http://127.0.0.1:9/\0file:///etc/passwd"s},
        {"no handler for the scheme", "https://127.0.0.1:9/"},
    };
    for (const AddressCase& c : refused) {
        EXPECT_FALSE(OpenInBrowser(c.address)) << c.name;
    }
    ASSERT_TRUE(OpenInBrowser("http://127.0.0.1:9/last"));
    ASSERT_TRUE(WaitForStarts(1));
    EXPECT_EQ(Recorded(), std::vector<std::string>{"1|http://127.0.0.1:9/last"});
    EXPECT_EQ(NamesInRoot(), InstalledNames);
}

}  // namespace
