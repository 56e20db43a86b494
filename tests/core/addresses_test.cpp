#include "core/addresses.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr const char* HostVariables[] = {
    "CHENGLAN_MAIN_HOST",
    "CHENGLAN_VIDEO_SITE_HOST",
    "CHENGLAN_MENU_HOST",
    "CHENGLAN_PARSE_HOST",
};

// Each test starts from the built-in hosts and leaves the environment as it found it.
class AddressesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* variable : HostVariables) {
            if (const char* value = std::getenv(variable)) {
                m_saved.emplace_back(variable, value);
            }
            unsetenv(variable);
        }
    }
    void TearDown() override {
        for (const char* variable : HostVariables) {
            unsetenv(variable);
        }
        for (const auto& [variable, value] : m_saved) {
            setenv(variable.c_str(), value.c_str(), 1);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(AddressesTest, BuiltInHostsAreReservedPlaceholders) {
    for (const std::string& host : {MainHost(), VideoSiteHost(), MenuHost(), ParseHost()}) {
        EXPECT_TRUE(host.ends_with(".invalid")) << host;
    }
    EXPECT_EQ(ParsePagePrefix(), "http://" + ParseHost() + "/okapi.php#!url=");
    EXPECT_EQ(HomePage(), MainHost());
    // The statistics page, the announcement and the website share the video site's host.
    EXPECT_EQ(StatsPage(), "http://" + VideoSiteHost() + "/1.html");
    EXPECT_EQ(AnnouncementUrl(), "http://" + VideoSiteHost() + "/gonggao.txt");
    EXPECT_EQ(WebsiteAddress(), "http://" + VideoSiteHost());
}

TEST_F(AddressesTest, EachVariableChangesOnlyItsHost) {
    setenv("CHENGLAN_MAIN_HOST", "127.0.0.1:8001", 1);
    setenv("CHENGLAN_VIDEO_SITE_HOST", "127.0.0.1:8002", 1);
    setenv("CHENGLAN_MENU_HOST", "localhost:8003", 1);
    setenv("CHENGLAN_PARSE_HOST", "[::1]:8004", 1);

    EXPECT_EQ(HomePage(), "127.0.0.1:8001");
    EXPECT_EQ(StatsPage(), "http://127.0.0.1:8002/1.html");
    EXPECT_EQ(AnnouncementUrl(), "http://127.0.0.1:8002/gonggao.txt");
    EXPECT_EQ(WebsiteAddress(), "http://127.0.0.1:8002");
    EXPECT_EQ(MenuPage(), "http://localhost:8003/WangYe_cn.asp?id=5743");
    EXPECT_EQ(AdvertPage(), "http://localhost:8003/WangYe_cn.asp?id=6271");
    EXPECT_EQ(ParsePagePrefix(), "http://[::1]:8004/okapi.php#!url=");
}

TEST_F(AddressesTest, ValueThatIsNotAHostKeepsTheBuiltInHost) {
    const std::string builtIn = ParseHost();
    for (const char* value : {"", "evil.example/steal?", "a b", "user@host", "host#x", "host\\x"}) {
        setenv("CHENGLAN_PARSE_HOST", value, 1);
        EXPECT_EQ(ParsePagePrefix(), "http://" + builtIn + "/okapi.php#!url=") << '"' << value << '"';
    }
}

}  // namespace
