#pragma once
// A shared library loaded from one absolute path, for an outside component reached only through
// its entry points.

#include <string>

class SharedLibrary {
public:
    // Holds no library.
    SharedLibrary() = default;
    // Loads the library file at the absolute path, binding all its symbols now and keeping them to
    // itself. A relative path or bare name is refused without looking anywhere, so no search path
    // can put another copy in its place; so is a file that anyone but its owner may change, or that
    // belongs to neither this user nor root. Check IsLoaded, and Error for why not.
    explicit SharedLibrary(const std::string& absolutePath);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // The moved-from handle holds no library afterwards.
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    // Unloads the library held, if any.
    ~SharedLibrary();

    // Whether a library is held.
    bool IsLoaded() const { return m_handle != nullptr; }

    // The address of the library's symbol of that name; nullptr when it has none, or no library is
    // held, with Error saying why.
    void* Symbol(const std::string& name);

    // Why the last load or symbol lookup failed; the empty text after one that succeeded.
    const std::string& Error() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};
