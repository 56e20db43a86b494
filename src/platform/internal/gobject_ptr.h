#pragma once
// A move-only owner of one GObject reference, for the platform layer's GTK, GLib and WebKit objects.

#include <glib-object.h>

#include <utility>

template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (a full-transfer return value, a fresh object).
    explicit GObjectPtr(T* owned) : m_object(owned) {}
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.m_object, nullptr));
        }
        return *this;
    }
    ~GObjectPtr() { Reset(); }

    T* Get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Drops the reference held, keeping the one given instead.
    void Reset(T* owned = nullptr) {
        T* old = std::exchange(m_object, owned);
        if (old != nullptr) {
            g_object_unref(old);
        }
    }

private:
    T* m_object = nullptr;
};
