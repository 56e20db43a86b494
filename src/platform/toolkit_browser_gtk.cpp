// Browser views: WebKit web views with a writable address and a page event.

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>

#include "platform/internal/toolkit_browser_gtk.h"

namespace toolkit_gtk {
namespace {

// "scheme://..." with a well-formed scheme.
bool HasAuthorityScheme(std::string_view address) {
    const std::size_t end = address.find("://");
    if (end == std::string_view::npos || end == 0 || !std::isalpha(static_cast<unsigned char>(address[0]))) {
        return false;
    }
    return std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Whether the text begins with a port: decimal digits up to its end or to the path, query or
// fragment that follows a host and port.
bool BeginsWithPort(std::string_view text) {
    const std::size_t digits = text.find_first_not_of("0123456789");
    return digits != 0 && (digits == std::string_view::npos || text[digits] == '/' || text[digits] == '?' ||
                           text[digits] == '#');
}

// Schemes without "//" that a browser view is asked to open as they stand. A host of the same name
// followed by a port ("about:8080/page") is a bare web address, as an address bar takes it.
bool HasOpaqueScheme(std::string_view address) {
    static constexpr std::array schemes{"about:", "data:", "blob:", "javascript:", "mailto:"};
    return std::any_of(schemes.begin(), schemes.end(), [address](std::string_view scheme) {
        return address.size() >= scheme.size() &&
               g_ascii_strncasecmp(address.data(), scheme.data(), scheme.size()) == 0 &&
               !BeginsWithPort(address.substr(scheme.size()));
    });
}

// WebKit takes an address whose fragment is all that sets it apart from the shown document (or that
// is the shown address itself, fragment and all) for a move within that document: no request, no
// finished load. An address with a fragment therefore goes by way of a blank page, after which it
// is a new document that WebKit loads as any other.
constexpr char DetourAddress[] = "about:blank";

// Where a browser view is going while it passes through the blank page, and how far it has come.
struct Detour {
    std::string address;
    bool blankShown = false;   // the blank page is committed: the next finished load is its own
    bool blankFailed = false;  // the blank page's load has just failed (a page's own navigation cut in)
};

struct BrowserState {
    std::optional<Detour> detour;
    // From a write of an address that goes by way of the blank page until a page of the view's own
    // is committed, the view shows the background of its window where WebKit would show white.
    bool awaitingPage = false;
};

// What WebKit shows where a page paints nothing.
constexpr GdkRGBA PageWhite{1, 1, 1, 1};

GQuark BrowserQuark() {
    static const GQuark quark = g_quark_from_static_string("chenglan-browser-state");
    return quark;
}

BrowserState* FindState(WebKitWebView* view) {
    return static_cast<BrowserState*>(g_object_get_qdata(G_OBJECT(view), BrowserQuark()));
}

// The view's qdata owns its state: this takes it back into an owner when the view goes.
void FreeState(gpointer data) {
    std::unique_ptr<BrowserState> owned(static_cast<BrowserState*>(data));
}

bool ShowsBlankPage(WebKitWebView* view) {
    const gchar* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && g_strcmp0(uri, DetourAddress) == 0;
}

// load-failed comes just before the finished load of the same failure.
gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failingUri, GError*, gpointer) {
    BrowserState* state = FindState(view);
    if (state != nullptr && state->detour && !state->detour->blankShown &&
        g_strcmp0(failingUri, DetourAddress) == 0) {
        state->detour->blankFailed = true;
    }
    return FALSE;
}

// The view's background while it passes through the blank page on its way to an address: the one
// its window's style gives now, the skin in force included, so that a dark skin does not flash
// white between one page and the next. (Any other write of the address keeps the shown page until
// the new one paints, and a view that has shown nothing shows its window through it.) Once the next
// page's load has begun, WebKit shows nothing new of the view until that page paints, so a skin
// chosen meanwhile shows at the next write.
void ShowWaitingBackground(WebKitWebView* view) {
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GdkRGBA colour = gtk_widget_is_toplevel(window) ? BackgroundColour(window) : GdkRGBA{};
    if (colour.alpha == 0) {
        colour = PageWhite;
    }
    colour.alpha = 1;
    webkit_web_view_set_background_color(view, &colour);
}

// Runs after every other handler of the signal, the page event's included, so that they all see
// the blank page's finished load as the detour's before the view goes on.
void OnLoadChangedLast(WebKitWebView* view, WebKitLoadEvent loadEvent, gpointer) {
    BrowserState* state = FindState(view);
    if (state == nullptr) {
        return;
    }
    // A page of the view's own is committed (not the blank page on the way to one): from its first
    // paint on it shows what it paints, and WebKit's white where it paints nothing, as a browser does.
    if (loadEvent == WEBKIT_LOAD_COMMITTED && state->awaitingPage && !(state->detour && ShowsBlankPage(view))) {
        state->awaitingPage = false;
        webkit_web_view_set_background_color(view, &PageWhite);
    }
    if (!state->detour) {
        return;
    }
    Detour& detour = *state->detour;
    if (loadEvent == WEBKIT_LOAD_COMMITTED && ShowsBlankPage(view)) {
        detour.blankShown = true;
    } else if (loadEvent == WEBKIT_LOAD_FINISHED && detour.blankShown) {
        const std::string address = std::move(detour.address);
        state->detour.reset();
        webkit_web_view_load_uri(view, address.c_str());
    } else if (loadEvent == WEBKIT_LOAD_FINISHED && detour.blankFailed) {
        detour.blankFailed = false;
        webkit_web_view_load_uri(view, DetourAddress);
    }
}

// Where the web process cannot hand its frames to GTK as GL textures (no GPU that both reach: a
// virtual machine, a plain or remote X server), WebKit's accelerated compositing passes them through
// shared memory, and WebKit's GTK 3 drawing of such a frame mirrors the part of the view that it is
// asked to redraw, top to bottom. A redraw of the whole view comes out right; but after a window
// over part of the view had gone, the uncovered part was drawn only where it met its own mirror
// image and stayed stale until the page changed, and a view that its parent cuts off was never
// drawn whole. So a redraw of part of the view draws the whole view into a picture of its own and
// shows the part asked for. WebKit redraws the whole view for each new frame of the page, so this
// costs a copy of the view only when another window uncovers part of it, and for a view that its
// parent cuts off (the login window's advert).
gboolean DrawWholeView(GtkWidget* view, cairo_t* cr, gpointer) {
    const int width = gtk_widget_get_allocated_width(view);
    const int height = gtk_widget_get_allocated_height(view);
    GdkRectangle part;
    if (!gdk_cairo_get_clip_rectangle(cr, &part) ||
        (part.x <= 0 && part.y <= 0 && part.x + part.width >= width && part.y + part.height >= height)) {
        return FALSE;  // the whole view: WebKit draws it right
    }
    cairo_surface_t* whole =
        gdk_window_create_similar_surface(gtk_widget_get_window(view), CAIRO_CONTENT_COLOR_ALPHA, width, height);
    cairo_t* painter = cairo_create(whole);
    // The view's own drawing, not the signal: this handler is not asked again.
    GTK_WIDGET_GET_CLASS(view)->draw(view, painter);
    cairo_destroy(painter);
    cairo_set_source_surface(cr, whole, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(whole);
    return TRUE;
}

BrowserState& StateOf(WebKitWebView* view) {
    if (BrowserState* state = FindState(view)) {
        return *state;
    }
    auto owned = std::make_unique<BrowserState>();
    BrowserState* state = owned.get();
    g_object_set_qdata_full(G_OBJECT(view), BrowserQuark(), owned.release(), FreeState);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
    g_signal_connect_after(view, "load-changed", G_CALLBACK(OnLoadChangedLast), nullptr);
    return *state;
}

}  // namespace

void PrepareBrowserView(WebKitWebView* view) {
    g_signal_connect(view, "draw", G_CALLBACK(DrawWholeView), nullptr);
}

void LoadAddress(WebKitWebView* view, std::string_view address) {
    std::string uri = ValidUtf8(address);
    if (uri.empty()) {
        uri = "about:blank";
    } else if (!HasAuthorityScheme(uri) && !HasOpaqueScheme(uri)) {
        // A bare host name ("example.com", "example.com/page") is a web address, as a browser
        // control takes it.
        uri = "http://" + uri;
    }
    BrowserState& state = StateOf(view);
    if (state.detour) {
        // Already on the way through the blank page: the latest address is the one to arrive at.
        state.detour->address = std::move(uri);
        return;
    }
    // A view that has shown nothing yet has no document to move within.
    if (uri.find('#') != std::string::npos && webkit_web_view_get_uri(view) != nullptr) {
        state.detour = Detour{std::move(uri)};
        state.awaitingPage = true;
        ShowWaitingBackground(view);
        webkit_web_view_load_uri(view, DetourAddress);
        return;
    }
    webkit_web_view_load_uri(view, uri.c_str());
}

bool IsDetourLoad(WebKitWebView* view) {
    const BrowserState* state = FindState(view);
    return state != nullptr && state->detour && (state->detour->blankShown || state->detour->blankFailed);
}

std::string CurrentAddress(WebKitWebView* view) {
    if (const BrowserState* state = FindState(view); state != nullptr && state->detour) {
        return state->detour->address;
    }
    const gchar* uri = webkit_web_view_get_uri(view);
    return uri != nullptr ? std::string(uri) : std::string();
}

}  // namespace toolkit_gtk
