// Browser views with a real WebKit view loading pages from a loopback server the test starts.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/loopback_server.h"
#include "test_layouts.h"

namespace {

using namespace test_layouts;
using namespace window_probe;
using toolkit_testing::RunUntil;

class ToolkitBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterTestLayouts();
        LoadWindow(TestWindowRef, WindowMode::Ordinary);
        // The stored address (about:blank) has finished loading before the test's own loads.
        ASSERT_TRUE(RunUntil([] { return counters.pages >= 1; }, std::chrono::seconds(20)));
    }
    void TearDown() override { CloseAll(); }

    LoopbackServer m_server{MakeResponse("200 OK", "Content-Type: text/html\r\n", "<p>page</p>")};
};

TEST_F(ToolkitBrowserTest, WritingTheAddressLoadsThePageAndRaisesThePageEvent) {
    const std::string address = m_server.Url("/first");
    WriteProperty(Browser, TextProperty::Address, address);
    ASSERT_TRUE(RunUntil([] { return counters.pages >= 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(ReadProperty(Browser, TextProperty::Address), address);
    ASSERT_TRUE(m_server.WaitForRequests(1, std::chrono::seconds(5)));
    EXPECT_EQ(m_server.Requests()[0].Target(), "/first");
}

TEST_F(ToolkitBrowserTest, AnAddressWithoutSchemeIsAWebAddress) {
    // "127.0.0.1:<port>/bare", as a bare host name is typed, loads over http.
    const std::string bare = "127.0.0.1:" + std::to_string(m_server.Port()) + "/bare";
    WriteProperty(Browser, TextProperty::Address, bare);
    ASSERT_TRUE(RunUntil([] { return counters.pages >= 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(ReadProperty(Browser, TextProperty::Address), "http://" + bare);
    ASSERT_TRUE(m_server.WaitForRequests(1, std::chrono::seconds(5)));
    EXPECT_EQ(m_server.Requests()[0].Target(), "/bare");
}

}  // namespace
