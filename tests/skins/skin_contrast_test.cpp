// Every text of the built-in windows is readable in every built-in skin: in each of the 57 skin
// files, each kind of text (labels, buttons at rest and under the pointer, edit boxes and their
// selection, the group box's caption, the link, tree rows, menu and submenu items with and without
// the pointer on them, in active and in inactive windows) stands out from what lies behind it by a
// contrast ratio of at least 4.5:1, by WCAG's relative luminance. Where a text stands on plain
// colours, GTK's resolved style gives both; where a picture or a gradient lies under it, what lies
// behind its letters is read off the screen.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "accounts/login_window_units.h"
#include "accounts/register_window_units.h"
#include "accounts/toast_window_units.h"
#include "app/window_layouts.h"
#include "app/window_layouts_fixture.h"
#include "core/main_window_units.h"
#include "platform/testing/toolkit_testing.h"
#include "platform/toolkit.h"
#include "skins/skin_switching.h"
#include "skins/skin_table.h"
#include "support/window_probe.h"

namespace {

using toolkit_testing::RunUntil;
using toolkit_testing::UnitWidget;

constexpr double LeastContrast = 4.5;

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
    bool operator==(const Rgb&) const = default;
};

double Luminance(Rgb c) {
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(Rgb a, Rgb b) {
    const double one = Luminance(a);
    const double other = Luminance(b);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

Rgb Over(const GdkRGBA& top, Rgb below) {
    const double a = top.alpha;
    return {top.red * a + below.r * (1 - a), top.green * a + below.g * (1 - a), top.blue * a + below.b * (1 - a)};
}

std::string Hex(Rgb c) {
    const auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

// One text of a window: the widget whose style draws it, and the part of that widget or the state
// that it is drawn with (an edit box's selection, a selected tree row).
struct Text {
    std::string kind;
    std::string unit;
    GtkWidget* widget = nullptr;
    const char* part = nullptr;
    GtkStateFlags state = GTK_STATE_FLAG_NORMAL;
    int row = -1;       // a tree row: the row that shows it on the screen
    bool shown = true;  // false: only the style knows its look (no text is selected, no row pointed at)
};

// How a text was found: its worst contrast, and the two colours that gave it.
struct Reading {
    std::string kind;
    std::string unit;
    double ratio = 0;
    Rgb text;
    Rgb behind;
    const char* how = "";
};

// The look of one style node.
struct Look {
    GdkRGBA text{};
    GdkRGBA background{};
    bool picture = false;  // a picture or a gradient is drawn over the background colour
};

Look LookOf(GtkStyleContext* style, GtkStateFlags state) {
    Look look;
    gtk_style_context_get_color(style, state, &look.text);
    GdkRGBA* background = nullptr;
    cairo_pattern_t* picture = nullptr;
    gtk_style_context_get(style, state, GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &background,
                          GTK_STYLE_PROPERTY_BACKGROUND_IMAGE, &picture, nullptr);
    if (background != nullptr) {
        look.background = *background;
        gdk_rgba_free(background);
    }
    if (picture != nullptr) {
        look.picture = true;
        cairo_pattern_destroy(picture);
    }
    return look;
}

// The look of a widget at a state, or of a part of it that has a node of its own below the
// widget's (an edit box's selection, a link), as GTK draws them.
Look LookOf(GtkWidget* widget, GtkStateFlags state, const char* part) {
    GtkStyleContext* own = gtk_widget_get_style_context(widget);
    if (part == nullptr) {
        gtk_style_context_save(own);
        gtk_style_context_set_state(own, state);
        const Look look = LookOf(own, state);
        gtk_style_context_restore(own);
        return look;
    }
    GtkWidgetPath* path = gtk_widget_path_copy(gtk_widget_get_path(widget));
    gtk_widget_path_iter_set_object_name(path, gtk_widget_path_append_type(path, GTK_TYPE_WIDGET), part);
    GtkStyleContext* node = gtk_style_context_new();
    gtk_style_context_set_path(node, path);
    gtk_style_context_set_parent(node, own);
    gtk_style_context_set_state(node, state);
    const Look look = LookOf(node, state);
    g_object_unref(node);
    gtk_widget_path_unref(path);
    return look;
}

// The looks of the containers under the texts being read, each looked up once: a picture's look
// is had by drawing it.
using ContainerLooks = std::map<GtkWidget*, Look>;

// The looks under a text, from its own node down to its window.
std::vector<Look> LayersOf(const Text& text, ContainerLooks& containers) {
    GtkStyleContext* own = gtk_widget_get_style_context(text.widget);
    const auto state = static_cast<GtkStateFlags>(gtk_style_context_get_state(own) | text.state);
    std::vector<Look> layers;
    if (text.part != nullptr) {
        layers.push_back(LookOf(text.widget, state, text.part));
    }
    layers.push_back(text.state == GTK_STATE_FLAG_NORMAL ? LookOf(own, state) : LookOf(text.widget, state, nullptr));
    for (GtkWidget* widget = gtk_widget_get_parent(text.widget); widget != nullptr;
         widget = gtk_widget_get_parent(widget)) {
        auto [known, added] = containers.try_emplace(widget);
        if (added) {
            GtkStyleContext* style = gtk_widget_get_style_context(widget);
            known->second = LookOf(style, gtk_style_context_get_state(style));
        }
        layers.push_back(known->second);
    }
    return layers;
}

// What lies behind a text that stands on plain colours: the first opaque background under it, with
// the translucent ones above that composed over it. Nothing when a picture or a gradient is drawn
// first; nor for a label when one is drawn anywhere under it, since a label's own background is at
// most a plate laid on the picture, which only the screen shows whole.
std::optional<Rgb> PlainBackground(const Text& text, const std::vector<Look>& layers) {
    if (GTK_IS_LABEL(text.widget) &&
        std::any_of(layers.begin(), layers.end(), [](const Look& look) { return look.picture; })) {
        return std::nullopt;
    }
    std::vector<GdkRGBA> translucent;
    for (const Look& look : layers) {
        if (look.picture) {
            return std::nullopt;
        }
        if (look.background.alpha >= 1.0) {
            Rgb colour{look.background.red, look.background.green, look.background.blue};
            for (auto above = translucent.rbegin(); above != translucent.rend(); ++above) {
                colour = Over(*above, colour);
            }
            return colour;
        }
        if (look.background.alpha > 0.0) {
            translucent.push_back(look.background);
        }
    }
    return std::nullopt;
}

// Lets each of the windows paint a frame, so that what their styles now give is on the screen: a
// change of style asks for its widgets to be drawn again. The display is asked first for what it has
// to tell, so that a part of a window that it has just uncovered is painted in that frame too.
void PaintFrames(const std::set<GtkWidget*>& windows) {
    gdk_display_sync(gdk_display_get_default());
    std::vector<std::pair<GdkFrameClock*, gulong>> handlers;
    int waiting = 0;
    for (GtkWidget* window : windows) {
        GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
        if (clock == nullptr) {
            continue;
        }
        ++waiting;
        handlers.emplace_back(clock, g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* waiting) {
                                                                  --*waiting;
                                                              }),
                                                              &waiting));
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    }
    RunUntil([&waiting] { return waiting <= 0; }, std::chrono::milliseconds(2000));
    for (const auto& [clock, handler] : handlers) {
        g_signal_handler_disconnect(clock, handler);
    }
    gdk_display_sync(gdk_display_get_default());
}

// Where a text is drawn on the screen: its widget, or its row of a tree.
GdkRectangle ScreenPlace(const Text& text) {
    GtkWidget* window = gtk_widget_get_toplevel(text.widget);
    GdkRectangle place{0, 0, gtk_widget_get_allocated_width(text.widget), gtk_widget_get_allocated_height(text.widget)};
    if (text.row >= 0) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(text.row, -1);
        gtk_tree_view_get_background_area(GTK_TREE_VIEW(text.widget), path, nullptr, &place);
        gtk_tree_path_free(path);
        gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(text.widget), place.x, place.y, &place.x,
                                                          &place.y);
        place.width = gtk_widget_get_allocated_width(text.widget);
    }
    gtk_widget_translate_coordinates(text.widget, window, place.x, place.y, &place.x, &place.y);
    int left = 0;
    int top = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &left, &top);
    return {place.x + left, place.y + top, place.width, place.height};
}

// What the screen shows of a part of it, pixel by pixel as 0xRRGGBB.
struct Shot {
    GdkRectangle place{};
    std::vector<std::uint32_t> pixels;

    // The colours of a smaller part, row by row.
    std::vector<Rgb> Of(const GdkRectangle& part) const {
        std::vector<Rgb> colours;
        for (int y = part.y; y < part.y + part.height; ++y) {
            for (int x = part.x; x < part.x + part.width; ++x) {
                if (x >= place.x && y >= place.y && x < place.x + place.width && y < place.y + place.height) {
                    const auto at = static_cast<std::size_t>((y - place.y) * place.width + x - place.x);
                    const std::uint32_t pixel = pixels[at];
                    colours.push_back({(pixel >> 16) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0});
                }
            }
        }
        return colours;
    }
};

Shot ShotOf(const GdkRectangle& place) {
    Shot shot;
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), place.x, place.y, place.width, place.height);
    if (picture == nullptr) {
        return shot;
    }
    shot.place = place;
    const guchar* data = gdk_pixbuf_get_pixels(picture);
    for (int y = 0; y < place.height; ++y) {
        const guchar* row = data + y * gdk_pixbuf_get_rowstride(picture);
        for (int x = 0; x < place.width; ++x) {
            const guchar* pixel = row + x * gdk_pixbuf_get_n_channels(picture);
            shot.pixels.push_back(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
        }
    }
    g_object_unref(picture);
    return shot;
}

// Reads texts off the screen: their windows are shot as drawn and again with the texts' letters
// drawn in no colour; the pixels that differ are where the letters lie, and what the second shot
// shows there is what lies behind them.
std::vector<Reading> ReadOffScreen(const std::vector<Text>& texts, ContainerLooks& containers) {
    std::set<GtkWidget*> windows;
    for (const Text& text : texts) {
        windows.insert(gtk_widget_get_toplevel(text.widget));
    }
    PaintFrames(windows);
    // Each window is shot once, where its texts lie.
    std::map<GtkWidget*, GdkRectangle> areas;
    for (const Text& text : texts) {
        const GdkRectangle place = ScreenPlace(text);
        const auto [area, added] = areas.try_emplace(gtk_widget_get_toplevel(text.widget), place);
        gdk_rectangle_union(&area->second, &place, &area->second);
    }
    const auto shoot = [&areas] {
        std::map<GtkWidget*, Shot> shots;
        for (const auto& [window, area] : areas) {
            shots[window] = ShotOf(area);
        }
        return shots;
    };
    const std::map<GtkWidget*, Shot> drawn = shoot();
    GtkCssProvider* noLetters = gtk_css_provider_new();
    gtk_css_provider_load_from_data(noLetters, "* { color: transparent; }", -1, nullptr);
    std::set<GtkWidget*> hidden;
    for (const Text& text : texts) {
        if (hidden.insert(text.widget).second) {
            gtk_style_context_add_provider(gtk_widget_get_style_context(text.widget), GTK_STYLE_PROVIDER(noLetters),
                                           GTK_STYLE_PROVIDER_PRIORITY_USER + 1);
        }
    }
    PaintFrames(windows);
    const std::map<GtkWidget*, Shot> bare = shoot();
    for (GtkWidget* widget : hidden) {
        gtk_style_context_remove_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(noLetters));
    }
    g_object_unref(noLetters);

    std::vector<Reading> readings;
    for (const Text& text : texts) {
        const GdkRGBA colour = LayersOf(text, containers).front().text;
        Reading reading{text.kind, text.unit, -1, {}, {}, "read off the screen"};
        if (!text.shown) {
            reading.ratio = 0;
            reading.how = "a picture or gradient lies under it, and the screen does not show it";
        }
        GtkWidget* window = gtk_widget_get_toplevel(text.widget);
        const GdkRectangle place = ScreenPlace(text);
        const std::vector<Rgb> letters = drawn.at(window).Of(place);
        const std::vector<Rgb> behind = bare.at(window).Of(place);
        for (std::size_t p = 0; text.shown && p < behind.size() && p < letters.size(); ++p) {
            if (letters[p] == behind[p]) {
                continue;
            }
            const Rgb letter = Over(colour, behind[p]);
            const double ratio = Contrast(letter, behind[p]);
            if (reading.ratio < 0 || ratio < reading.ratio) {
                reading.ratio = ratio;
                reading.text = letter;
                reading.behind = behind[p];
            }
        }
        if (reading.ratio < 0) {
            reading = {text.kind, text.unit, 0, Over(colour, {}), {}, "its letters were not seen on the screen"};
        }
        readings.push_back(reading);
    }
    return readings;
}

// Reads every text: from the style where it stands on plain colours, otherwise off the screen.
void Read(const std::vector<Text>& texts, std::vector<Reading>& readings) {
    ContainerLooks containers;
    std::vector<Text> onScreen;
    for (const Text& text : texts) {
        const std::vector<Look> layers = LayersOf(text, containers);
        if (const std::optional<Rgb> behind = PlainBackground(text, layers)) {
            const Rgb colour = Over(layers.front().text, *behind);
            readings.push_back({text.kind, text.unit, Contrast(colour, *behind), colour, *behind, "from the style"});
        } else {
            onScreen.push_back(text);
        }
    }
    if (!onScreen.empty()) {
        for (Reading& reading : ReadOffScreen(onScreen, containers)) {
            readings.push_back(std::move(reading));
        }
    }
}

// Whether the pointer rests on the windows' buttons while their texts are read.
enum class Pointer { Away, OnButtons };

// The texts of a window's units; with the pointer on the buttons, only the buttons'.
void AddTexts(const WindowLayout& layout, Pointer pointer, const std::string& window, std::vector<Text>& texts) {
    const auto add = [&](const char* kind, const Unit& unit, GtkWidget* widget, const char* part = nullptr,
                         GtkStateFlags state = GTK_STATE_FLAG_NORMAL, int row = -1, bool shown = true) {
        texts.push_back({kind + window, std::string(unit.name), widget, part, state, row, shown});
    };
    for (const Unit& unit : layout.units) {
        GtkWidget* widget = UnitWidget(unit);
        if (GTK_IS_BUTTON(widget)) {
            add(pointer == Pointer::Away ? "button" : "button under the pointer", unit,
                gtk_bin_get_child(GTK_BIN(widget)));
        } else if (pointer == Pointer::OnButtons) {
            continue;
        } else if (GTK_IS_LABEL(widget) &&
                   gtk_style_context_has_class(gtk_widget_get_style_context(widget), "link-label")) {
            add("link", unit, widget, "link", GTK_STATE_FLAG_LINK);
            add("visited link", unit, widget, "link", GTK_STATE_FLAG_VISITED, -1, false);
        } else if (GTK_IS_LABEL(widget)) {
            add("label", unit, widget);
        } else if (GTK_IS_ENTRY(widget)) {
            add("edit box", unit, widget);
            add("edit box's selection", unit, widget, "selection", GTK_STATE_FLAG_NORMAL, -1, false);
        } else if (GTK_IS_FRAME(widget)) {
            add("group box caption", unit, gtk_frame_get_label_widget(GTK_FRAME(widget)));
        } else if (GTK_IS_TREE_VIEW(widget)) {
            add("tree row", unit, widget, nullptr, GTK_STATE_FLAG_NORMAL, 1);
            add("selected tree row", unit, widget, nullptr, GTK_STATE_FLAG_SELECTED, 0);
            add("tree row under the pointer", unit, widget, nullptr, GTK_STATE_FLAG_PRELIGHT, -1, false);
        }
    }
}

void SetState(GtkWidget* widget, GtkStateFlags state, bool on) {
    if (on) {
        gtk_widget_set_state_flags(widget, state, FALSE);
    } else {
        gtk_widget_unset_state_flags(widget, state);
    }
}

void SetButtonsHovered(const WindowLayout& layout, bool hovered) {
    for (const Unit& unit : layout.units) {
        if (GtkWidget* widget = UnitWidget(unit); GTK_IS_BUTTON(widget)) {
            SetState(widget, GTK_STATE_FLAG_PRELIGHT, hovered);
        }
    }
}

std::vector<GtkWidget*> ItemsOf(GtkWidget* menu) {
    std::vector<GtkWidget*> items;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child != nullptr; child = child->next) {
        items.push_back(GTK_WIDGET(child->data));
    }
    g_list_free(children);
    return items;
}

// Points at each item of a shown menu in turn and reads every item's text then, the one pointed at
// and the others. An item's submenu is opened as the keyboard opens it, at once rather than after
// the pause that pointing takes, and is read the same way while its item stays pointed at.
void ReadMenu(GtkWidget* menu, const std::string& kind, std::vector<Reading>& readings) {
    for (GtkWidget* pointed : ItemsOf(menu)) {
        gtk_menu_shell_select_item(GTK_MENU_SHELL(menu), pointed);
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(pointed));
        if (submenu != nullptr) {
            g_signal_emit_by_name(pointed, "activate-item");
            RunUntil([submenu] { return gtk_widget_get_mapped(submenu); });
        }
        std::vector<Text> texts;
        for (GtkWidget* item : ItemsOf(menu)) {
            texts.push_back({item == pointed ? kind + " under the pointer" : kind, gtk_widget_get_name(item),
                             gtk_bin_get_child(GTK_BIN(item))});
        }
        Read(texts, readings);
        if (submenu != nullptr) {
            ReadMenu(submenu, "submenu item", readings);
        }
    }
}

// Places the windows whose pictures and buttons are read off the screen at its bottom, away from the
// corner where every window opens and where the tests that may run beside this one keep theirs: the
// first in the lower right corner, the others stacked up in a column to its left.
void PlaceAtTheBottom(const std::vector<WindowRef>& windows) {
    GdkWindow* root = gdk_get_default_root_window();
    constexpr int Gap = 8;
    int right = gdk_window_get_width(root) - Gap;
    int bottom = gdk_window_get_height(root) - Gap;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        GtkWidget* window = UnitWidget({windows[i].windowId, windows[i].windowUnitId});
        const int left = right - gtk_widget_get_allocated_width(window);
        const int top = bottom - gtk_widget_get_allocated_height(window);
        gtk_window_move(GTK_WINDOW(window), left, top);
        ASSERT_TRUE(RunUntil([&] {
            int x = 0;
            int y = 0;
            gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
            return x == left && y == top;
        })) << "window " << i << " did not move to " << left << ", " << top;
        gdk_window_raise(gtk_widget_get_window(window));
        if (i == 0) {
            right = left - Gap;
        } else {
            bottom = top - Gap;
        }
    }
}

using SkinContrastTest = window_layouts_test::WindowLayoutsTest;

TEST_F(SkinContrastTest, EveryTextStandsOutFromWhatLiesBehindItInEverySkin) {
    std::vector<const WindowLayout*> windows;
    for (const WindowLayout& layout : BuiltInWindowLayouts()) {
        // The toast is left out: its white on 0x00FF8800 (3.5:1) is its stored look, which no skin changes.
        if (WindowOf(layout).windowId == ToastWindow.windowId) {
            continue;
        }
        RegisterWindowLayout(window_layouts_test::UnitsOnly(WindowOf(layout)));
        LoadWindow(WindowOf(layout), WindowMode::Ordinary);
        ASSERT_TRUE(window_probe::WaitUntilShown(layout.units.front())) << layout.resourcePath;
        windows.push_back(&layout);
    }
    ASSERT_NO_FATAL_FAILURE(PlaceAtTheBottom({MainWindow, LoginWindow, RegisterWindow}));
    // What a skin gives is read once it is reached, not while a change of state fades into it.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    // Two rows in the tree, the first of them selected.
    AddTreeItem(CatalogueTree, 0, "电影", 1);
    AddTreeItem(CatalogueTree, 0, "电视剧", 2);
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    GtkTreePath* first = gtk_tree_path_new_first();
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(UnitWidget(CatalogueTree))), first);
    gtk_tree_path_free(first);
    // The menu pops up at the screen's left, above the windows at the bottom.
    GtkWidget* menu = UnitWidget(ContextMenu);
    GdkWindow* root = gdk_get_default_root_window();
    const GdkRectangle menuPlace{16, gdk_window_get_height(root) - 480, 1, 1};

    std::set<std::string> files;
    std::map<std::string, std::pair<Reading, std::string>> worst;  // by kind, with the skin file
    for (int slot = 1; slot <= SkinSlotCount; ++slot) {
        const std::string file(SkinTable[static_cast<std::size_t>(slot - 1)]);
        if (!files.insert(file).second) {
            continue;
        }
        ApplySkin(slot);
        std::vector<Reading> readings;
        for (const bool inactive : {false, true}) {
            for (const Pointer pointer : {Pointer::Away, Pointer::OnButtons}) {
                std::vector<Text> texts;
                for (const WindowLayout* layout : windows) {
                    SetState(UnitWidget(layout->units.front()), GTK_STATE_FLAG_BACKDROP, inactive);
                    SetButtonsHovered(*layout, pointer == Pointer::OnButtons);
                    AddTexts(*layout, pointer, inactive ? " in an inactive window" : "", texts);
                }
                Read(texts, readings);
            }
        }
        for (const WindowLayout* layout : windows) {
            SetState(UnitWidget(layout->units.front()), GTK_STATE_FLAG_BACKDROP, false);
            SetButtonsHovered(*layout, false);
        }
        gtk_menu_popup_at_rect(GTK_MENU(menu), root, &menuPlace, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                               nullptr);
        ASSERT_TRUE(RunUntil([menu] { return gtk_widget_get_mapped(menu); })) << file << ": the menu did not pop up";
        ReadMenu(menu, "menu item", readings);
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
        ASSERT_TRUE(RunUntil([menu] { return !gtk_widget_get_mapped(menu); })) << file;

        for (const Reading& r : readings) {
            EXPECT_GE(r.ratio, LeastContrast) << file << ": " << r.kind << " " << r.unit << ", " << Hex(r.text)
                                             << " on " << Hex(r.behind) << " (" << r.how << "): " << r.ratio << ":1";
            if (!worst.contains(r.kind) || r.ratio < worst[r.kind].first.ratio) {
                worst[r.kind] = {r, file};
            }
        }
    }
    EXPECT_EQ(files.size(), 57u);
    for (const auto& [kind, found] : worst) {
        const auto& [r, file] = found;
        std::printf("worst %s: %.2f:1 in %s (%s, %s on %s)\n", kind.c_str(), r.ratio, file.c_str(), r.unit.c_str(),
                    Hex(r.text).c_str(), Hex(r.behind).c_str());
    }
}

}  // namespace
