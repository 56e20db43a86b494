#pragma once
// The login window as the program opens it, against the stand-in of the outside hosts, with every
// window watched.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "accounts/login_window_units.h"
#include "accounts/register_window_units.h"
#include "accounts/toast_window_units.h"
#include "app/window_layouts.h"
#include "core/catalogue.h"
#include "core/context_menu.h"
#include "core/main_window_units.h"
#include "core/playlist_loader.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/standin_services.h"
#include "support/window_probe.h"
#include "window_watch.h"

class LoginFixture : public testing::Test {
protected:
    explicit LoginFixture(LoopbackAddress address = LoopbackAddress::IPv4) : m_service(address) {}

    void SetUp() override {
        InitCatalogue();
        ContextMenuTarget = {};
        RegisterBuiltInWindowLayouts();
        LoadFirstWindow(LoginWindow);
        ASSERT_TRUE(window_probe::WaitUntilShown(LoginButton));
    }

    void TearDown() override {
        StopPlaylistLoader();
        for (WindowRef window : {ToastWindow, RegisterWindow, LoginWindow, MainWindow}) {
            UnloadWindow(window);
        }
        ProcessEvents();
        FreeCatalogue();
    }

    static void Type(UnitRef box, const std::string& text) { WriteProperty(box, TextProperty::Content, text); }
    static std::string Content(UnitRef box) { return ReadProperty(box, TextProperty::Content); }

    // Runs events until the toast that has begun has gone, or no toast has begun and the condition
    // holds; how many toasts there were matters to the tests, so the wait asks for a count.
    bool WaitForToasts(std::size_t count) {
        return toolkit_testing::RunUntil([&] {
            return m_watch.Toasts().size() >= count && m_watch.Toasts()[count - 1]->unmapped;
        });
    }

    // Clicks the login button as the user does and waits for the toast it brings.
    bool LoginAndWaitForToast() {
        const std::size_t before = m_watch.Toasts().size();
        window_watch::QueueClick(LoginButton);
        return WaitForToasts(before + 1);
    }

    StandInServices m_service;
    window_watch::WindowWatch m_watch;
};
