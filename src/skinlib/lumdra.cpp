// The skin library on GTK 3: a skin is one CSS provider added for the whole screen, so it styles
// every window of the process, present and future, until it is removed again.

#include "lumdra.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Where the skin sits among the style providers: above the theme (200) and the user's settings
// (400), so that its colours replace the theme's, and below the program's own style sheet (600,
// GTK_STYLE_PROVIDER_PRIORITY_APPLICATION) and the per-widget styles that handlers set above that.
// So the sizes, pictures and stored colours of the window layouts keep their look under every skin,
// and the skin styles everything else.
constexpr guint SkinPriority = GTK_STYLE_PROVIDER_PRIORITY_SETTINGS + 100;

// Every skin file begins with these four bytes; the style sheet follows them directly.
constexpr std::string_view SkinMagic = ".LSK";

// A skin is a style sheet of some kilobytes; anything much larger is no skin file, and reading it
// whole would only cost memory.
constexpr off_t LargestSkinFile = 4 * 1024 * 1024;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// The skin in force and the screen it was added for; both empty when no skin is attached.
GObjectPtr<GtkCssProvider> attachedSkin;
GObjectPtr<GdkScreen> attachedScreen;

// The whole content of the regular file at the path; empty when it is missing, unreadable, no
// regular file (a FIFO is never waited on) or larger than a skin can be.
std::string ReadSkinFile(const char* path) {
    const FileDescriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > LargestSkinFile) {
        return {};
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (bytes.size() > static_cast<std::size_t>(LargestSkinFile)) return {};
    }
    return bytes;
}

void NoteParsingError(GtkCssProvider*, GtkCssSection*, GError*, gpointer failed) {
    *static_cast<bool*>(failed) = true;
}

// The style sheet as a provider; nothing when it is empty, not UTF-8 (a NUL byte included) or has
// any error at all, so a truncated or damaged skin never applies half of itself.
GObjectPtr<GtkCssProvider> LoadStyleSheet(std::string_view styleSheet) {
    if (styleSheet.empty() ||
        !g_utf8_validate(styleSheet.data(), static_cast<gssize>(styleSheet.size()), nullptr)) {
        return nullptr;
    }
    GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
    // A handler of its own also keeps GTK from printing a warning for each error of a bad file.
    bool failed = false;
    const gulong handler = g_signal_connect(provider.get(), "parsing-error", G_CALLBACK(NoteParsingError), &failed);
    g_autoptr(GError) error = nullptr;
    const gboolean loaded = gtk_css_provider_load_from_data(provider.get(), styleSheet.data(),
                                                            static_cast<gssize>(styleSheet.size()), &error);
    g_signal_handler_disconnect(provider.get(), handler);
    if (!loaded || failed) {
        return nullptr;
    }
    return provider;
}

void RemoveAttachedSkin() {
    if (attachedSkin && attachedScreen) {
        gtk_style_context_remove_provider_for_screen(attachedScreen.get(), GTK_STYLE_PROVIDER(attachedSkin.get()));
    }
    attachedSkin.reset();
    attachedScreen.reset();
}

}  // namespace

int SkinAttachEx(const char* skinFile, const char* /*password*/) {
    GdkScreen* screen = gdk_screen_get_default();
    if (skinFile == nullptr || screen == nullptr) {
        return 0;
    }
    const std::string bytes = ReadSkinFile(skinFile);
    if (bytes.size() <= SkinMagic.size() || std::string_view(bytes).substr(0, SkinMagic.size()) != SkinMagic) {
        return 0;
    }
    GObjectPtr<GtkCssProvider> skin = LoadStyleSheet(std::string_view(bytes).substr(SkinMagic.size()));
    if (!skin) {
        return 0;
    }
    RemoveAttachedSkin();
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(skin.get()), SkinPriority);
    attachedSkin = std::move(skin);
    attachedScreen.reset(GDK_SCREEN(g_object_ref(screen)));
    return 1;
}

int SkinDetach(void) {
    const bool wasAttached = attachedSkin != nullptr;
    RemoveAttachedSkin();
    return wasAttached ? 1 : 0;
}
