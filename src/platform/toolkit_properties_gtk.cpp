// Unit geometry, and the properties that handlers read and write.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/internal/toolkit_browser_gtk.h"
#include "platform/internal/toolkit_queue_gtk.h"
#include "platform/internal/toolkit_tree_gtk.h"
#include "platform/internal/toolkit_units_gtk.h"
#include "platform/toolkit.h"

namespace toolkit_gtk {
namespace {

// The value that colour reads and writes use for "no colour of the widget's own". ColourValue
// turns it into clearing an override, and WindowsColour returns it for a fully transparent colour.
constexpr std::int64_t DefaultColour = 0xFF000000;

// Colours, font face and weight that handlers set on one widget, as a style sheet of its own.
struct StyleOverride {
    // Each optional left empty keeps that CSS property out of the rule, so the theme's value shows
    // through. The provider is created by the first ApplyOverride and reused afterwards.
    std::optional<std::uint32_t> textColour;
    std::optional<std::uint32_t> backColour;
    std::optional<std::string> fontFace;
    std::optional<bool> bold;
    GObjectPtr<GtkCssProvider> provider;
};

// The quark is interned once and keys the widget's qdata slot that holds its StyleOverride.
GQuark StyleQuark() {
    static const GQuark quark = g_quark_from_static_string("chenglan-style-override");
    return quark;
}

// The low byte is red, the next is green and the third is blue; any higher bits are ignored. For
// example, 0x0000FF gives "rgb(255,0,0)" and 0x00FF00 gives "rgb(0,255,0)".
std::string CssColour(std::uint32_t colour) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb(%u,%u,%u)", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

// This reverses CssColour's packing and ignores alpha unless it is zero or less. For example, red
// 1.0, green 0.5 and blue 0.0 round to 255 and 128, giving 0x0080FF.
std::int64_t WindowsColour(const GdkRGBA& colour) {
    if (colour.alpha <= 0.0) {
        return DefaultColour;
    }
    const auto channel = [](double value) { return static_cast<std::int64_t>(std::lround(value * 255.0)); };
    return channel(colour.red) | (channel(colour.green) << 8) | (channel(colour.blue) << 16);
}

// A CSS string literal: quotes and backslashes escaped, the rest as it is.
std::string CssString(std::string_view text) {
    std::string quoted = "\"";
    // Raw line breaks cannot appear inside a CSS string, so they are dropped rather than escaped.
    // Only a quote or a backslash gets a backslash in front.
    for (char c : ValidUtf8(text)) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        if (c == '\n' || c == '\r') {
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

// The widget's qdata owns its override: this takes it back into an owner when the widget goes.
void FreeStyleOverride(gpointer data) {
    // GLib calls this when the qdata is replaced or the widget is finalized. The unique_ptr
    // deletes the override, and with it the provider reference, as it leaves scope.
    std::unique_ptr<StyleOverride> owned(static_cast<StyleOverride*>(data));
}

// The override is created on first use, so reads create one too; an empty override changes
// nothing. The returned reference lives as long as the widget.
StyleOverride& OverrideOf(GtkWidget* widget) {
    auto* style = static_cast<StyleOverride*>(g_object_get_qdata(G_OBJECT(widget), StyleQuark()));
    if (style == nullptr) {
        auto owned = std::make_unique<StyleOverride>();
        style = owned.get();
        g_object_set_qdata_full(G_OBJECT(widget), StyleQuark(), owned.release(), FreeStyleOverride);
    }
    return *style;
}

// The whole rule is rebuilt from every field that is set, so setting the font keeps an earlier
// colour. The `*` selector in a provider attached to this widget's own context styles only this
// widget. Priority APPLICATION+1 puts it above providers added at application priority.
void ApplyOverride(GtkWidget* widget, StyleOverride& style) {
    std::string css = "* {";
    if (style.textColour) {
        css += " color: " + CssColour(*style.textColour) + ";";
    }
    if (style.backColour) {
        // Clearing background-image keeps a theme's background image from covering the colour.
        css += " background-color: " + CssColour(*style.backColour) + "; background-image: none;";
    }
    if (style.fontFace) {
        css += " font-family: " + CssString(*style.fontFace) + ";";
    }
    if (style.bold) {
        css += *style.bold ? " font-weight: bold;" : " font-weight: normal;";
    }
    css += " }";
    // The provider is added to the context only once; later calls just reload its CSS, so
    // providers never stack up.
    if (!style.provider) {
        style.provider.Reset(gtk_css_provider_new());
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(style.provider.Get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    // Parse errors are not collected: with a null GError the call reports nothing back.
    gtk_css_provider_load_from_data(style.provider.Get(), css.c_str(), -1, nullptr);
    gtk_widget_queue_draw(widget);
}

// Any other value keeps its low 24 bits, so 0x12345678 becomes 0x345678.
std::optional<std::uint32_t> ColourValue(std::int64_t value) {
    if (value == DefaultColour) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value & 0xFFFFFF);
}

// The GtkLabel that shows a unit's text: the unit itself or the label inside it.
GtkLabel* LabelOf(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) {
        return GTK_LABEL(widget);
    }
    if (GTK_IS_BIN(widget)) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        return child != nullptr && GTK_IS_LABEL(child) ? GTK_LABEL(child) : nullptr;
    }
    return nullptr;
}

// Specific types are checked before the label fallback. Windows, frames and buttons are bins too,
// so without this order a window would return its child label's text instead of its title. A null
// result becomes an empty string.
std::string ReadCaption(GObject* object) {
    const char* text = nullptr;
    if (GTK_IS_WINDOW(object)) {
        text = gtk_window_get_title(GTK_WINDOW(object));
    } else if (GTK_IS_ENTRY(object)) {
        text = gtk_entry_get_text(GTK_ENTRY(object));
    } else if (GTK_IS_FRAME(object)) {
        text = gtk_frame_get_label(GTK_FRAME(object));
    } else if (GTK_IS_MENU_ITEM(object)) {
        text = gtk_menu_item_get_label(GTK_MENU_ITEM(object));
    } else if (GTK_IS_BUTTON(object)) {
        text = gtk_button_get_label(GTK_BUTTON(object));
    } else if (GtkLabel* label = GTK_IS_WIDGET(object) ? LabelOf(GTK_WIDGET(object)) : nullptr) {
        text = gtk_label_get_text(label);
    }
    return text != nullptr ? std::string(text) : std::string();
}

void WriteCaption(GObject* object, std::string_view value) {
    const std::string text = ValidUtf8(value);
    if (GTK_IS_WINDOW(object)) {
        gtk_window_set_title(GTK_WINDOW(object), text.c_str());
    } else if (GTK_IS_ENTRY(object)) {
        gtk_entry_set_text(GTK_ENTRY(object), text.c_str());
    } else if (GTK_IS_FRAME(object)) {
        gtk_frame_set_label(GTK_FRAME(object), text.c_str());
    } else if (GTK_IS_MENU_ITEM(object)) {
        gtk_menu_item_set_label(GTK_MENU_ITEM(object), text.c_str());
    } else if (GTK_IS_BUTTON(object)) {
        gtk_button_set_label(GTK_BUTTON(object), text.c_str());
    } else if (GtkLabel* label = GTK_IS_WIDGET(object) ? LabelOf(GTK_WIDGET(object)) : nullptr) {
        // Link labels are shown as markup, so the text is escaped first; "<" or "&" in a caption
        // then shows literally instead of breaking the markup.
        if (HasClass(GTK_WIDGET(label), "link-label")) {
            gchar* escaped = g_markup_escape_text(text.c_str(), -1);
            const std::string markup = std::string("<a href=\"#\">") + escaped + "</a>";
            g_free(escaped);
            gtk_label_set_markup(label, markup.c_str());
        } else {
            gtk_label_set_text(label, text.c_str());
        }
    }
}

// An override wins. Otherwise the family comes from the theme's font for the widget's current
// state; that description is a copy and is freed here. A missing family gives an empty string.
std::string ReadFontFace(GtkWidget* widget) {
    StyleOverride& style = OverrideOf(widget);
    if (style.fontFace) {
        return *style.fontFace;
    }
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    PangoFontDescription* font = nullptr;
    gtk_style_context_get(context, gtk_style_context_get_state(context), GTK_STYLE_PROPERTY_FONT, &font, nullptr);
    std::string family;
    if (font != nullptr) {
        const char* name = pango_font_description_get_family(font);
        family = name != nullptr ? name : "";
        pango_font_description_free(font);
    }
    return family;
}

// Overrides win over the theme, and colours come back in CssColour's packing. Properties not
// handled here read as 0.
std::int64_t ReadStyleNumber(GtkWidget* widget, NumberProperty property) {
    StyleOverride& style = OverrideOf(widget);
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    switch (property) {
    case NumberProperty::TextColour: {
        if (style.textColour) {
            return *style.textColour;
        }
        GdkRGBA colour;
        gtk_style_context_get_color(context, gtk_style_context_get_state(context), &colour);
        return WindowsColour(colour);
    }
    case NumberProperty::BackColour:
    case NumberProperty::FillColour:
        // BackColour and FillColour share one override field, so a write to either is read back by
        // both.
        return style.backColour ? std::int64_t{*style.backColour} : WindowsColour(BackgroundColour(widget));
    case NumberProperty::Bold: {
        if (style.bold) {
            return *style.bold ? 1 : 0;
        }
        PangoFontDescription* font = nullptr;
        gtk_style_context_get(context, gtk_style_context_get_state(context), GTK_STYLE_PROPERTY_FONT, &font, nullptr);
        // Semibold and heavier count as bold; weights below it read as 0.
        const bool bold = font != nullptr && pango_font_description_get_weight(font) >= PANGO_WEIGHT_SEMIBOLD;
        if (font != nullptr) {
            pango_font_description_free(font);
        }
        return bold ? 1 : 0;
    }
    default:
        return 0;
    }
}

// The window's stored left and top are the only source of its place, so callers update the state
// first.
void PlaceWindow(WindowState& state) {
    gtk_window_move(state.window, state.left, state.top);
}

// Placement 1 centres the window on its monitor's work area; the window keeps that place after.
void CentreWindow(WindowState& state) {
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(state.window));
    // A window not yet realized has no GdkWindow, so the primary monitor is used. If there is
    // none, monitor 0 is tried, and with no monitor at all the window is not moved.
    GdkMonitor* monitor = window != nullptr ? gdk_display_get_monitor_at_window(display, window)
                                            : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return;
    }
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // The window's place is its frame's, so it is centred at its stored (outer) size.
    int width = 0;
    int height = 0;
    gtk_window_get_size(state.window, &width, &height);
    const StoredFrame frame = StoredFrameOf(state.window);
    // For example, a work area at x 0 that is 1920 wide, an 800 client width and a 20 frame width
    // give left = (1920 - 820) / 2 = 550.
    state.left = area.x + (area.width - (width + frame.width)) / 2;
    state.top = area.y + (area.height - (height + frame.height)) / 2;
    PlaceWindow(state);
}

// Sizes a window as its layout stores sizes (frame included); a value left out stays.
void ResizeWindow(GtkWindow* window, std::optional<int> storedWidth, std::optional<int> storedHeight) {
    int clientWidth = 0;
    int clientHeight = 0;
    gtk_window_get_size(window, &clientWidth, &clientHeight);
    const StoredFrame frame = StoredFrameOf(window);
    int width = 0;
    int height = 0;
    // A side left out is passed as the current client size plus the frame, so converting back
    // leaves it as it is. For example, with only a width of 700 given and a client height of 500
    // with a 30 frame, 530 goes in for the height.
    ClientSizeOf(window, storedWidth.value_or(clientWidth + frame.width),
                 storedHeight.value_or(clientHeight + frame.height), &width, &height);
    gtk_window_resize(window, width, height);
}

}  // namespace

}  // namespace toolkit_gtk

using namespace toolkit_gtk;

// Nothing happens unless both the window state and the widget are found. A top-level window is
// placed through its state. Any other unit moves the widget that sits in its parent container, and
// coordinates or sizes left out keep their current values.
void MoveUnit(UnitRef unit, std::optional<int> left, std::optional<int> top, std::optional<int> width,
              std::optional<int> height) {
    WindowState* state = FindWindow(unit.windowId);
    GtkWidget* widget = FindWidget(unit);
    if (state == nullptr || widget == nullptr) {
        return;
    }
    if (GTK_IS_WINDOW(widget)) {
        state->left = left.value_or(state->left);
        state->top = top.value_or(state->top);
        PlaceWindow(*state);
        if (width || height) {
            ResizeWindow(state->window, width, height);
        }
        return;
    }
    GtkWidget* placed = PlacedWidget(widget);
    if (placed == nullptr) {
        return;
    }
    GtkWidget* parent = gtk_widget_get_parent(placed);
    int x = 0;
    int y = 0;
    // The parent is taken to be a GtkFixed or GtkLayout; both have the x and y child properties
    // read here.
    gtk_container_child_get(GTK_CONTAINER(parent), placed, "x", &x, "y", &y, nullptr);
    x = left.value_or(x);
    y = top.value_or(y);
    if (GTK_IS_FIXED(parent)) {
        gtk_fixed_move(GTK_FIXED(parent), placed, x, y);
    } else {
        gtk_layout_move(GTK_LAYOUT(parent), placed, x, y);
    }
    if (width || height) {
        int currentWidth = 0;
        int currentHeight = 0;
        gtk_widget_get_size_request(placed, &currentWidth, &currentHeight);
        // Negative sizes are clamped to zero before being requested.
        gtk_widget_set_size_request(placed, std::max(0, width.value_or(currentWidth)),
                                    std::max(0, height.value_or(currentHeight)));
    }
}

// Content and Caption read the same text. A unit that is not found, or a property that does not
// apply to its type, reads as an empty string.
std::string ReadProperty(UnitRef unit, TextProperty property) {
    GObject* object = FindUnit(unit);
    if (object == nullptr) {
        return {};
    }
    switch (property) {
    case TextProperty::Content:
    case TextProperty::Caption:
        return ReadCaption(object);
    case TextProperty::Address:
        return WEBKIT_IS_WEB_VIEW(object) ? CurrentAddress(WEBKIT_WEB_VIEW(object)) : std::string();
    case TextProperty::FontFace:
        return GTK_IS_WIDGET(object) ? ReadFontFace(GTK_WIDGET(object)) : std::string();
    }
    return {};
}

void WriteProperty(UnitRef unit, TextProperty property, std::string_view value) {
    GObject* object = FindUnit(unit);
    if (object == nullptr) {
        return;
    }
    switch (property) {
    case TextProperty::Content:
    case TextProperty::Caption:
        WriteCaption(object, value);
        break;
    case TextProperty::Address:
        if (WEBKIT_IS_WEB_VIEW(object)) {
            LoadAddress(WEBKIT_WEB_VIEW(object), value);
        }
        break;
    case TextProperty::FontFace:
        if (GTK_IS_WIDGET(object)) {
            GtkWidget* widget = GTK_WIDGET(object);
            // The font goes on the label inside a bin, because that label is the widget that draws
            // the text.
            GtkWidget* styled = LabelOf(widget) != nullptr ? GTK_WIDGET(LabelOf(widget)) : widget;
            StyleOverride& style = OverrideOf(styled);
            style.fontFace = std::string(value);
            ApplyOverride(styled, style);
        }
        break;
    }
}

std::int64_t ReadProperty(UnitRef unit, NumberProperty property) {
    // Progress-bar values may be read from any thread: they never touch a widget.
    if (property == NumberProperty::Maximum || property == NumberProperty::Position) {
        return ReadProgress(unit, property);
    }
    // The current tree item is also answered before any widget lookup.
    if (property == NumberProperty::CurrentItem) {
        return ReadCurrentItem(unit);
    }
    WindowState* state = FindWindow(unit.windowId);
    GtkWidget* widget = FindWidget(unit);
    if (state == nullptr || widget == nullptr) {
        return 0;
    }
    // Top and Placement come from the window's state, whichever unit of that window is named.
    switch (property) {
    case NumberProperty::Top:
        return state->top;
    case NumberProperty::Placement:
        return state->placement;
    case NumberProperty::Shape:
        return ReadShape(widget);
    default: {
        GtkLabel* label = LabelOf(widget);
        // Style numbers are read from the same widget that writes style, the inner label when
        // there is one, so a written value reads back.
        return ReadStyleNumber(label != nullptr ? GTK_WIDGET(label) : widget, property);
    }
    }
}

void WriteProperty(UnitRef unit, NumberProperty property, std::int64_t value) {
    if (property == NumberProperty::Maximum || property == NumberProperty::Position) {
        WriteProgress(unit, property, value);  // any thread: queued for the UI thread
        return;
    }
    if (property == NumberProperty::CurrentItem) {
        WriteCurrentItem(unit, static_cast<TreeItem>(value));
        return;
    }
    WindowState* state = FindWindow(unit.windowId);
    GtkWidget* widget = FindWidget(unit);
    if (state == nullptr || widget == nullptr) {
        return;
    }
    switch (property) {
    case NumberProperty::Top:
        // The new top takes effect at once; the stored left is kept.
        state->top = static_cast<int>(value);
        PlaceWindow(*state);
        break;
    case NumberProperty::Placement:
        state->placement = value;
        // Only placement 1 moves the window. Any other value is just stored and read back.
        if (value == 1) {
            CentreWindow(*state);
        }
        break;
    case NumberProperty::Shape:
        WriteShape(widget, value);
        break;
    default: {
        GtkLabel* label = LabelOf(widget);
        GtkWidget* styled = label != nullptr ? GTK_WIDGET(label) : widget;
        StyleOverride& style = OverrideOf(styled);
        if (property == NumberProperty::TextColour) {
            style.textColour = ColourValue(value);
        } else if (property == NumberProperty::BackColour || property == NumberProperty::FillColour) {
            style.backColour = ColourValue(value);
        } else if (property == NumberProperty::Bold) {
            // Any non-zero value means bold.
            style.bold = value != 0;
        }
        ApplyOverride(styled, style);
        break;
    }
    }
}
