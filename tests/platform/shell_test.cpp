// Opening addresses through the desktop's real launcher, with a handler of http addresses of the
// test's own that records the arguments it is started with (support/test_desktop.h). A binary of
// its own, since GIO reads the folders it looks in once per process.

#include "platform/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_desktop.h"

namespace {

using namespace std::string_literals;
using test_desktop::Recorded;
using test_desktop::Root;
using test_desktop::WaitForStarts;

[[maybe_unused]] testing::Environment* const desktop =
    testing::AddGlobalTestEnvironment(new test_desktop::DesktopWithTestBrowser);

// What the installation put in the test's folder; a command run from an address would add to it.
const std::vector<std::string> InstalledNames = {"config", "got", "none", "record", "shared"};

std::vector<std::string> NamesInRoot() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Root())) names.push_back(entry.path().filename());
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
    void SetUp() override { test_desktop::ForgetStarts(); }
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
        {"desktop file", "file://" + Root() + "/shared/applications/chenglan-test-browser.desktop"},
        {"script", "javascript:alert(1)"},
        {"other scheme", "ftp://127.0.0.1:9/"},
        {"no authority", "http:/127.0.0.1/"},
        {"bare path", Root() + "/record"},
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
