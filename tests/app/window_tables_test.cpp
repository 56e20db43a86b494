// The built-in windows build as their tables say, with real GTK widgets under the test display:
// each unit's kind, place, parent, text and tab stop, and what is particular to each window.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "accounts/help_window_units.h"
#include "accounts/login_window_units.h"
#include "accounts/register_window_units.h"
#include "accounts/sample_links_window_units.h"
#include "accounts/toast_window_units.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "support/window_probe.h"
#include "window_layouts_fixture.h"

namespace {

using namespace window_layouts_test;
using namespace window_probe;
using toolkit_testing::RunUntil;
using toolkit_testing::UnitWidget;

// A unit as its window's table gives it: its kind, its place and size relative to its parent unit,
// that parent, its text and whether the tab key stops on it. A row without a caption or a tab stop
// leaves that unchecked.
struct UnitCase {
    const char* name;
    std::uint32_t unitId;
    const char* type;
    Geometry geometry;
    const char* parent;
    const char* caption = nullptr;
    std::optional<bool> tabStop = std::nullopt;
};

// Checks every unit of the open window against its row, and that it shows. A missing unit is a fatal
// failure: call it inside ASSERT_NO_FATAL_FAILURE.
void ExpectUnitsAsTabled(WindowRef window, const char* windowName, std::span<const UnitCase> table) {
    SCOPED_TRACE(windowName);
    std::vector<std::string> names{windowName};
    for (const UnitCase& c : table) {
        names.emplace_back(c.name);
    }
    for (const UnitCase& c : table) {
        const UnitRef unit{window.windowId, c.unitId};
        GtkWidget* widget = UnitWidget(unit);
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_STREQ(G_OBJECT_TYPE_NAME(widget), c.type) << c.name;
        EXPECT_EQ(GeometryOf(unit), c.geometry) << c.name;
        EXPECT_EQ(ParentUnitName(unit, names), c.parent) << c.name;
        if (c.caption != nullptr) {
            EXPECT_EQ(ReadProperty(unit, TextProperty::Caption), c.caption) << c.name;
        }
        if (c.tabStop.has_value()) {
            EXPECT_EQ(gtk_widget_get_can_focus(widget) != FALSE, *c.tabStop) << c.name;
        }
        EXPECT_TRUE(toolkit_testing::IsUnitVisible(unit)) << c.name;
    }
}

// The login window's table: kinds, positions relative to the parent unit, sizes, texts, tab stops.
const UnitCase loginUnits[] = {
    {"AdvertView", 0x16011BF6, "WebKitWebView", {-12, -17, 476, 113}, "AdvertFrame", "", true},
    {"AdvertFrame", 0x16011BF5, "GtkLayout", {0, 0, 445, 72}, "LoginBackground", "", false},
    {"LoginButton", 0x16011AD7, "GtkButton", {251, 208, 80, 24}, "LoginBackground", "登录", true},
    {"RegisterButton", 0x16011AD6, "GtkButton", {80, 209, 80, 24}, "LoginBackground", "注册", true},
    {"PasswordEdit", 0x16011AD4, "GtkEntry", {177, 144, 152, 24}, "LoginBackground", "", true},
    {"PasswordLabel", 0x16011AD5, "GtkLabel", {89, 144, 64, 24}, "LoginBackground", "影院密码：", false},
    {"AccountEdit", 0x16011AD3, "GtkEntry", {179, 106, 152, 24}, "LoginBackground", "", true},
    {"AccountLabel", 0x16011AD2, "GtkLabel", {88, 108, 64, 24}, "LoginBackground", "影院帐号：", false},
    {"LoginBackground", 0x16011AD1, "GtkFixed", {0, 0, 520, 264}, "LoginWindow", "", false},
};

TEST_F(WindowLayoutsTest, LoginWindowBuildsAsItsTableSays) {
    LoadFirstWindow(LoginWindow);
    ASSERT_TRUE(WindowExists(LoginWindow));
    ASSERT_TRUE(WaitUntilShown({LoginWindowId, 0x16011AD7}));

    auto* window = GTK_WINDOW(UnitWidget({LoginWindowId, LoginWindowUnit.unitId}));
    EXPECT_STREQ(gtk_window_get_title(window), "澄岚影匣 - 常规档1.1.0.4版本");
    EXPECT_EQ(ReadProperty(UnitRef{LoginWindowId, LoginWindowUnit.unitId}, TextProperty::Caption),
              "澄岚影匣 - 常规档1.1.0.4版本");
    // The program's icon, in the five sizes it is drawn in.
    EXPECT_STREQ(gtk_window_get_icon_name(window), "chenglan");
    for (int size : {16, 32, 48, 64, 128}) {
        GdkPixbuf* icon = gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), "chenglan", size,
                                                   static_cast<GtkIconLookupFlags>(0), nullptr);
        ASSERT_NE(icon, nullptr) << size;
        EXPECT_EQ(gdk_pixbuf_get_width(icon), size);
        g_object_unref(icon);
    }
    EXPECT_EQ(ReadProperty(UnitRef{LoginWindowId, LoginWindowUnit.unitId}, NumberProperty::Top), 50);

    ASSERT_NO_FATAL_FAILURE(ExpectUnitsAsTabled(LoginWindow, "LoginWindow", loginUnits));

    // Password input shows "*" for every character; the account box shows what is typed.
    auto* password = GTK_ENTRY(UnitWidget({LoginWindowId, 0x16011AD4}));
    EXPECT_FALSE(gtk_entry_get_visibility(password));
    EXPECT_EQ(gtk_entry_get_invisible_char(password), static_cast<gunichar>('*'));
    EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(UnitWidget({LoginWindowId, 0x16011AD3}))));

    // Transparent labels sit in event boxes without a window of their own, so the picture shows.
    for (std::uint32_t label : {0x16011AD5u, 0x16011AD2u}) {
        GtkWidget* box = gtk_widget_get_parent(UnitWidget({LoginWindowId, label}));
        ASSERT_TRUE(GTK_IS_EVENT_BOX(box));
        EXPECT_FALSE(gtk_event_box_get_visible_window(GTK_EVENT_BOX(box)));
    }
    // The picture box shows its picture scaled into the box: near its bottom, the deep blue sea.
    ASSERT_TRUE(RunUntil([] {
        const std::int64_t sea = ShownColour(LoginWindow, 40, 255);
        return sea >= 0 && ((sea >> 16) & 0xFF) > 0x30 && ((sea >> 16) & 0xFF) > (sea & 0xFF);
    }));
    // The advert frame clips the view: it has a window of its own for the view to be cut by.
    EXPECT_TRUE(gtk_widget_get_has_window(UnitWidget({LoginWindowId, 0x16011BF5})));
    EXPECT_NE(GetWindowHandle({LoginWindowId, 0x16011BF6}), 0u);
    EXPECT_EQ(GetWindowHandle({LoginWindowId, LoginWindowUnit.unitId}),
              reinterpret_cast<NativeHandle>(window));
    EXPECT_EQ(GetWindowHandle({LoginWindowId, 0x16011AD7}), 0u) << "a button is neither window nor browser";
}

// The registration dialog's table; every unit's parent is the window.
const UnitCase registerUnits[] = {
    {"BackButton", 0x16011B45, "GtkButton", {160, 116, 64, 24}, "RegisterWindow", "返回", true},
    {"ConfirmButton", 0x16011B46, "GtkButton", {32, 116, 64, 24}, "RegisterWindow", "确认", true},
    {"RegQqLabel", 0x16011B47, "GtkLabel", {8, 84, 72, 24}, "RegisterWindow", "常使用QQ：", false},
    {"RegQqEdit", 0x16011B48, "GtkEntry", {80, 81, 160, 24}, "RegisterWindow", "", true},
    {"RegPasswordEdit", 0x16011B49, "GtkEntry", {80, 46, 160, 24}, "RegisterWindow", "", true},
    {"RegPasswordLabel", 0x16011B4A, "GtkLabel", {8, 49, 72, 24}, "RegisterWindow", "登录密码：", false},
    {"RegAccountLabel", 0x16011B4B, "GtkLabel", {8, 17, 72, 24}, "RegisterWindow", "登录帐号：", false},
    {"RegAccountEdit", 0x16011B4C, "GtkEntry", {80, 16, 160, 24}, "RegisterWindow", "", true},
};

TEST_F(WindowLayoutsTest, RegisterWindowBuildsAsItsTableSays) {
    LoadWindow(RegisterWindow, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(ConfirmButton));
    auto* window = GTK_WINDOW(UnitWidget(RegisterWindowUnit));
    EXPECT_STREQ(gtk_window_get_title(window), "澄岚影匣 - 注册系统");
    EXPECT_EQ(gtk_window_get_icon_name(window), nullptr) << "no icon of its own";
    // Stored 274 by 177, frame included.
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    EXPECT_EQ(width, 268);
    EXPECT_EQ(height, 149);

    ASSERT_NO_FATAL_FAILURE(ExpectUnitsAsTabled(RegisterWindow, "RegisterWindow", registerUnits));
    // Only the password box hides what is typed, behind one "*" per character.
    auto* password = GTK_ENTRY(UnitWidget(RegPasswordEdit));
    EXPECT_FALSE(gtk_entry_get_visibility(password));
    EXPECT_EQ(gtk_entry_get_invisible_char(password), static_cast<gunichar>('*'));
    EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(UnitWidget(RegAccountEdit))));
    EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(UnitWidget(RegQqEdit))));
}

TEST_F(WindowLayoutsTest, ToastWindowIsItsShapeBoxAndLabelWithoutFrame) {
    LoadWindow(ToastWindow, WindowMode::Ordinary);
    ASSERT_TRUE(WaitUntilShown(ToastShape));
    auto* window = GTK_WINDOW(UnitWidget(ToastWindowUnit));
    EXPECT_STREQ(gtk_window_get_title(window), "");
    EXPECT_FALSE(gtk_window_get_decorated(window)) << "no border and no title bar";
    EXPECT_FALSE(gtk_window_get_accept_focus(window));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(window));
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    EXPECT_EQ(width, 168);
    EXPECT_EQ(height, 60);

    const std::vector<std::string> names{"ToastWindow", "ToastLabel", "ToastShape"};
    EXPECT_STREQ(G_OBJECT_TYPE_NAME(UnitWidget(ToastShape)), "GtkLayout");
    EXPECT_EQ(GeometryOf(ToastShape), (Geometry{0, 0, 168, 60}));
    EXPECT_EQ(ParentUnitName(ToastShape, names), "ToastWindow");
    EXPECT_EQ(ReadProperty(ToastShape, NumberProperty::Shape), 1);
    EXPECT_EQ(ReadProperty(ToastShape, NumberProperty::FillColour), 0x00FF8800);
    EXPECT_STREQ(G_OBJECT_TYPE_NAME(UnitWidget(ToastLabel)), "GtkLabel");
    EXPECT_EQ(GeometryOf(ToastLabel), (Geometry{2, 2, 164, 56}));
    EXPECT_EQ(ParentUnitName(ToastLabel, names), "ToastShape");
    EXPECT_EQ(ReadProperty(ToastLabel, TextProperty::Caption), "");
    EXPECT_EQ(ReadProperty(ToastLabel, NumberProperty::TextColour), 0x00FFFFFF);
    EXPECT_EQ(ReadProperty(ToastLabel, NumberProperty::BackColour), 0x00FF8800);
    EXPECT_EQ(ReadProperty(ToastLabel, NumberProperty::Bold), 0);
    // A character height of 16 pixels, which GTK's style gives as points at 96 pixels an inch.
    PangoFontDescription* font = nullptr;
    GtkStyleContext* style = gtk_widget_get_style_context(UnitWidget(ToastLabel));
    gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_FONT, &font, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(pango_font_description_get_size(font) * 96 / 72, 16 * PANGO_SCALE);
    pango_font_description_free(font);
    for (const Unit& unit : ToastWindowUnits) {
        EXPECT_FALSE(gtk_widget_get_can_focus(UnitWidget(unit))) << unit.name << " is no tab stop";
    }
}

// The usage-notes dialog's table in its stored order: the website line (a link label), then the
// topics from the bottom up, each a read-only one-line edit box and its plain label. The boxes take
// the focus, to select and copy from.
const UnitCase helpUnits[] = {
    {"WebsiteLinkLabel", 0x16011BEB, "GtkLabel", {320, 287, 344, 40}, "HelpWindow"},
    {"FullScreenAnswerEdit", 0x16011BEA, "GtkEntry", {0, 248, 920, 32}, "HelpWindow", nullptr, true},
    {"FullScreenTopicLabel", 0x16011BE9, "GtkLabel", {0, 224, 128, 24}, "HelpWindow"},
    {"PlaybackFailureAnswerEdit", 0x16011BE8, "GtkEntry", {0, 192, 920, 32}, "HelpWindow", nullptr, true},
    {"PlaybackFailureTopicLabel", 0x16011BE7, "GtkLabel", {0, 168, 128, 24}, "HelpWindow"},
    {"PlaylistAddressAnswerEdit", 0x16011BE4, "GtkEntry", {0, 136, 920, 32}, "HelpWindow", nullptr, true},
    {"PlaylistAddressTopicLabel", 0x16011BE3, "GtkLabel", {0, 112, 128, 24}, "HelpWindow"},
    {"PlaylistEditingAnswerEdit", 0x16011BE2, "GtkEntry", {0, 80, 920, 32}, "HelpWindow", nullptr, true},
    {"PlaylistEditingTopicLabel", 0x16011BE1, "GtkLabel", {0, 56, 128, 24}, "HelpWindow"},
    {"AboutAnswerEdit", 0x16011BE0, "GtkEntry", {0, 24, 920, 32}, "HelpWindow", nullptr, true},
    {"AboutTopicLabel", 0x16011BDF, "GtkLabel", {0, 0, 128, 24}, "HelpWindow"},
};

// The sample-links dialog's table in its stored order; its read-only boxes take the focus too.
const UnitCase sampleLinksUnits[] = {
    {"SampleTitleLabel2", 0x16011B83, "GtkLabel", {5, 48, 67, 16}, "SampleLinksWindow"},
    {"SampleLinkEdit2", 0x16011B84, "GtkEntry", {72, 44, 640, 24}, "SampleLinksWindow", nullptr, true},
    {"SampleLinkEdit1", 0x16011B82, "GtkEntry", {72, 6, 640, 24}, "SampleLinksWindow", nullptr, true},
    {"SampleTitleLabel1", 0x16011B7F, "GtkLabel", {5, 10, 67, 16}, "SampleLinksWindow"},
};

TEST_F(WindowLayoutsTest, DialogsBuildAsTheirTablesSayInTheirStoredOrder) {
    struct DialogCase {
        const char* name;
        std::span<const Unit> declared;
        std::uint32_t windowId;
        const char* title;
        std::span<const UnitCase> units;
    };
    const DialogCase dialogs[] = {
        {"HelpWindow", HelpWindowUnits, 0x52011BDC, "澄岚影匣 - 使用说明", helpUnits},
        {"SampleLinksWindow", SampleLinksWindowUnits, 0x52011B7E, "澄岚影匣 - 演示地址系统", sampleLinksUnits},
    };
    for (const DialogCase& d : dialogs) {
        const WindowRef window = WindowOf(d.declared.front());
        ASSERT_EQ(window.windowId, d.windowId) << d.name;
        ASSERT_EQ(d.declared.size(), d.units.size() + 1) << d.name;
        std::vector<std::string> names{d.name};
        for (std::size_t i = 0; i < d.units.size(); ++i) {
            names.emplace_back(d.units[i].name);
            EXPECT_EQ(d.declared[i + 1].name, d.units[i].name) << d.name << ": declared in the stored order";
            EXPECT_EQ(d.declared[i + 1].unitId, d.units[i].unitId) << d.units[i].name;
        }
        RegisterWindowLayout(UnitsOnly(window));
        LoadWindow(window, WindowMode::Ordinary);
        ASSERT_TRUE(WaitUntilShown({window.windowId, window.windowUnitId})) << d.name;
        auto* gtkWindow = GTK_WINDOW(UnitWidget({window.windowId, window.windowUnitId}));
        EXPECT_STREQ(gtk_window_get_title(gtkWindow), d.title) << d.name;
        EXPECT_EQ(gtk_window_get_icon_name(gtkWindow), nullptr) << d.name << ": no icon of its own";

        // The layout file holds the units in the stored order, each a direct child of the client area.
        std::vector<std::string> inFile{d.name};
        GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(gtkWindow))));
        for (GList* child = children; child != nullptr; child = child->next) {
            inFile.emplace_back(gtk_widget_get_name(GTK_WIDGET(child->data)));
        }
        g_list_free(children);
        EXPECT_EQ(inFile, names) << d.name;

        ASSERT_NO_FATAL_FAILURE(ExpectUnitsAsTabled(window, d.name, d.units));
        for (const UnitCase& c : d.units) {
            GtkWidget* widget = UnitWidget({window.windowId, c.unitId});
            if (GTK_IS_ENTRY(widget)) {
                EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(widget))) << c.name << " is read-only";
            }
        }
        if (window.windowId == HelpWindowId) {
            // The website line is the dialog's link label; the answers' boxes run 2 pixels past the
            // right edge of the client area, as stored.
            EXPECT_TRUE(gtk_style_context_has_class(gtk_widget_get_style_context(UnitWidget(WebsiteLinkLabel)),
                                                    "link-label"));
            EXPECT_TRUE(gtk_label_get_use_markup(GTK_LABEL(UnitWidget(WebsiteLinkLabel))));
            const Geometry answer = GeometryOf(AboutAnswerEdit);
            EXPECT_EQ(answer.left + answer.width - ContentSize(window).first, 2);
        }
        UnloadWindow(window);
        ProcessEvents();
    }
}

}  // namespace
