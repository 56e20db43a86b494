// The message hook on a browser view's page window, on a real WebKit view under the test display.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window_hook.h"
#include "support/pointer_events.h"

namespace {

// Records the message and button arguments of one routine call.
struct Call {
    std::intptr_t message;
    std::intptr_t button;
};

// These are globals because a hook routine is a bare function pointer with nothing to carry a test
// object. SetUp clears them.
std::vector<Call> firstCalls;
std::vector<Call> secondCalls;

std::intptr_t First(std::intptr_t message, std::intptr_t button, std::intptr_t, std::intptr_t) {
    firstCalls.push_back({message, button});
    return 0;
}

std::intptr_t Second(std::intptr_t message, std::intptr_t button, std::intptr_t, std::intptr_t) {
    secondCalls.push_back({message, button});
    return 0;
}

// A GTK widget's handle is its pointer.
NativeHandle HandleOf(gpointer widget) {
    return reinterpret_cast<NativeHandle>(widget);
}

// A window holding one web view, shown and realised.
class BrowserHookTest : public ::testing::Test {
protected:
    // Pending events are run until none remain, so the view is realised and sized before any event
    // is sent.
    void SetUp() override {
        gtk_init(nullptr, nullptr);
        firstCalls.clear();
        secondCalls.clear();
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        m_view = webkit_web_view_new();
        gtk_widget_set_size_request(m_view, 320, 200);
        gtk_container_add(GTK_CONTAINER(m_window), m_view);
        gtk_widget_show_all(m_window);
        while (gtk_events_pending()) {
            gtk_main_iteration();
        }
    }

    // Puts the context-menu setting back to shown, so nothing carries into the next test.
    void TearDown() override {
        gtk_widget_destroy(m_window);
        SetBrowserContextMenuShown(true);
    }

    // Sends a button event to the view at x, y of the view (GTK gives the view the release of a press
    // it had wherever the pointer is then, so the position may lie outside).
    void Send(GdkEventType type, guint button, double x = 10, double y = 20) {
        pointer_events::SendButton(m_view, type, button, x, y);
    }

    GtkWidget* m_window = nullptr;
    GtkWidget* m_view = nullptr;
};

TEST_F(BrowserHookTest, ThePageWindowOfAWebViewIsTheViewItself) {
    EXPECT_EQ(FindPageInputWindow(HandleOf(m_view)), HandleOf(m_view));
    EXPECT_EQ(FindPageInputWindow(HandleOf(m_window)), 0u) << "a window that is no browser view";
    EXPECT_EQ(FindPageInputWindow(0), 0u);
}

// A right-button press and releases of buttons 1 and 2 call nothing. Only the release of button 3
// calls the routine, once, with message 0x0205 and button 3.
TEST_F(BrowserHookTest, OnlyRightButtonReleasesCallTheRoutine) {
    ASSERT_TRUE(HookWindowMessage(HandleOf(m_view), RightButtonReleasedMessage, First));
    Send(GDK_BUTTON_PRESS, 3);
    Send(GDK_BUTTON_RELEASE, 1);
    Send(GDK_BUTTON_RELEASE, 2);
    EXPECT_TRUE(firstCalls.empty());

    Send(GDK_BUTTON_RELEASE, 3);
    ASSERT_EQ(firstCalls.size(), 1u);
    EXPECT_EQ(firstCalls[0].message, 0x0205);
    EXPECT_EQ(firstCalls[0].button, 3);
}

// The size is asserted first so the table's edges are exact. A release counts only when 0 ≤ x <
// 320 and 0 ≤ y < 200: 319.5 calls, 320 and -0.5 do not.
TEST_F(BrowserHookTest, OnlyAReleaseOverTheViewsOwnAreaCallsTheRoutine) {
    ASSERT_TRUE(HookWindowMessage(HandleOf(m_view), RightButtonReleasedMessage, First));
    ASSERT_EQ(gtk_widget_get_allocated_width(m_view), 320);
    ASSERT_EQ(gtk_widget_get_allocated_height(m_view), 200);
    struct Case {
        const char* name;
        double x;
        double y;
        bool calls;
    };
    const Case cases[] = {
        {"inside", 10, 20, true},
        {"the top left pixel", 0, 0, true},
        {"the bottom right pixel", 319.5, 199.5, true},
        {"just right of the view", 320, 100, false},
        {"just below the view", 100, 200, false},
        {"just left of the view", -0.5, 100, false},
        {"just above the view", 100, -1, false},
        {"far away", 900, -400, false},
    };
    for (const Case& c : cases) {
        firstCalls.clear();
        // Each case presses first, so the view receives the release even when the pointer lies
        // outside it.
        Send(GDK_BUTTON_PRESS, 3);
        Send(GDK_BUTTON_RELEASE, 3, c.x, c.y);
        EXPECT_EQ(firstCalls.size(), c.calls ? 1u : 0u) << c.name;
    }
}

TEST_F(BrowserHookTest, HookingAgainReplacesTheRoutineInsteadOfAddingOne) {
    ASSERT_TRUE(HookWindowMessage(HandleOf(m_view), RightButtonReleasedMessage, First));
    ASSERT_TRUE(HookWindowMessage(HandleOf(m_view), RightButtonReleasedMessage, First));
    Send(GDK_BUTTON_RELEASE, 3);
    EXPECT_EQ(firstCalls.size(), 1u) << "the same routine twice still runs once";

    // Hooking Second replaces First, so First's count stays at 1.
    ASSERT_TRUE(HookWindowMessage(HandleOf(m_view), RightButtonReleasedMessage, Second));
    Send(GDK_BUTTON_RELEASE, 3);
    EXPECT_EQ(firstCalls.size(), 1u);
    EXPECT_EQ(secondCalls.size(), 1u);
}

TEST_F(BrowserHookTest, WhatCannotBeHookedIsRefused) {
    struct Case {
        const char* name;
        NativeHandle window;
        unsigned message;
        MessageHookRoutine routine;
    };
    const Case cases[] = {
        {"no window", 0, RightButtonReleasedMessage, First},
        {"a window that is no page", HandleOf(m_window), RightButtonReleasedMessage, First},
        {"another message", HandleOf(m_view), 0x0204, First},
        {"no routine", HandleOf(m_view), RightButtonReleasedMessage, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(HookWindowMessage(c.window, c.message, c.routine)) << c.name;
    }
    // A release after the refused calls reaches no routine, so none of them installed anything.
    Send(GDK_BUTTON_RELEASE, 3);
    EXPECT_TRUE(firstCalls.empty());
}

}  // namespace
