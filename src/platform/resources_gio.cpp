#include "platform/resources.h"

#include <gio/gio.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

struct BytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// Every resource looked up so far, kept for the life of the process: a compressed resource is
// unpacked into memory of its own, which the views handed out point into.
std::mutex resourcesMutex;
std::map<std::string, std::unique_ptr<GBytes, BytesUnref>, std::less<>> resources;

}  // namespace

std::string_view BuiltInResource(const std::string& path) noexcept {
    try {
        std::lock_guard lock(resourcesMutex);
        auto found = resources.find(path);
        if (found == resources.end()) {
            GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
            if (bytes == nullptr) {
                return {};
            }
            found = resources.emplace(path, std::unique_ptr<GBytes, BytesUnref>(bytes)).first;
        }
        gsize size = 0;
        const void* data = g_bytes_get_data(found->second.get(), &size);
        return {static_cast<const char*>(data), size};
    } catch (...) {
        return {};
    }
}
