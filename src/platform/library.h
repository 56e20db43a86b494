#pragma once
// A shared library loaded from one file, for an outside component reached only through its entry
// points.

#include <string>

// What kept a library from being loaded.
enum class LibraryFault {
    None,          // it was loaded
    Missing,       // nothing lies at the path, or its folder is missing
    UnsafeFolder,  // the folder holding it is a symbolic link, belongs to another user, or others than
                   // its owner may write to it
    UnfitFile,     // what lies there may not or cannot be loaded: a relative path, a symbolic link, no
                   // regular file, another user's file or one that others may change, no whole shared
                   // object for this machine, or one that the dynamic loader refused
    System,        // the system lacked what loading takes (memory, file descriptors, /proc)
};

class SharedLibrary {
public:
    // Holds no library.
    SharedLibrary() = default;
    // Loads the library file at the absolute path, binding all its symbols now and keeping them to
    // itself. A relative path or bare name is refused without looking anywhere, so no search path
    // can put another copy in its place. The file is opened once, relative to its folder, without
    // following a symbolic link or waiting for a writer of a FIFO. It has to be a regular file of
    // this user's (or root's) that no one else may change, in a folder of theirs that no one else may
    // write to, and a whole shared object for this machine of at most 64 MiB. The loader is given a sealed copy of the
    // bytes checked, never the path again, so a file changed or cut meanwhile changes nothing of the
    // code that runs. Check IsLoaded, and Fault and Error for why not.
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

    // What kept the library from being loaded; None once it is, or while none was asked for.
    LibraryFault Fault() const { return m_fault; }
    // Why the last load or symbol lookup failed, beginning with the library's path where there is
    // one; the empty text after one that succeeded.
    const std::string& Error() const { return m_error; }

private:
    void Release() noexcept;

    void* m_handle = nullptr;
    // The sealed copy that the loader mapped, kept open while the library is held: the loader knows
    // the library by this descriptor's name under /proc/self/fd, which must not come to name
    // another file while anything may still look the library up by it.
    int m_image = -1;
    // That name, and the path it stands for in the texts of Error.
    std::string m_loadedName;
    std::string m_path;
    LibraryFault m_fault = LibraryFault::None;
    std::string m_error;
};
