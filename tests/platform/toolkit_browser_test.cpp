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

TEST_F(ToolkitBrowserTest, EveryWriteLoadsThePageAgainWhateverItChanges) {
    // Each write after the first differs from the address before it only in its fragment, or not
    // at all; WebKit would take most of them for a move within the shown page.
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"first address with a fragment", "/page#!url=one"},
        {"another fragment", "/page#!url=two"},
        {"the same address again", "/page#!url=two"},
        {"no fragment", "/page"},
        {"no fragment again", "/page"},
        {"an empty fragment", "/page#"},
        {"a fragment of spaces and marks", "/page#!url=a b#c"},
    };
    std::size_t requests = 0;
    for (const Case& c : cases) {
        const int pages = counters.pages;
        const std::string address = m_server.Url(c.path);
        WriteProperty(Browser, TextProperty::Address, address);
        EXPECT_EQ(ReadProperty(Browser, TextProperty::Address), address) << c.name << ": while it loads";
        ++requests;
        EXPECT_TRUE(RunUntil([&] { return counters.pages > pages && m_server.Requests().size() >= requests; },
                             std::chrono::seconds(20)))
            << c.name;
        // Whatever load the toolkit makes on its way comes before the page's own.
        EXPECT_EQ(counters.pages, pages + 1) << c.name;
        ASSERT_EQ(m_server.Requests().size(), requests) << c.name;
        EXPECT_EQ(m_server.Requests().back().Target(), "/page") << c.name;
    }
    EXPECT_EQ(ReadProperty(Browser, TextProperty::Address), m_server.Url("/page#!url=a%20b#c"));
}

}  // namespace
