#pragma once
// A desktop of the test's own for opening addresses through the desktop's real launcher (GIO): a
// handler of http addresses installed in a folder of the test's own records the arguments it is
// started with. The system's folders (XDG_DATA_DIRS, XDG_CONFIG_DIRS) and XDG_CONFIG_HOME point at
// that folder before GIO first reads them, which it does once per process: a binary that uses this
// desktop registers it as a global test environment and starts nothing of GIO before. XDG_DATA_HOME
// stays the test run's own, where WebKit's helper processes may still write after the folder is gone.
//
//     testing::AddGlobalTestEnvironment(new test_desktop::DesktopWithTestBrowser);
//     ... open an address ...
//     ASSERT_TRUE(test_desktop::WaitForStarts(1));
//     EXPECT_EQ(test_desktop::Recorded(), std::vector<std::string>{"1|http://127.0.0.1:9/"});

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace test_desktop {

// The desktop's folder; empty until the environment is set up.
inline std::string& Root() {
    static std::string root;
    return root;
}

inline void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The handler's installation. It writes the number of arguments it got, "|", and its first
// argument to a file of its own under "got", renamed into place once whole. The test runs in the
// desktop's folder, where whatever a shell might make of an address would land.
class DesktopWithTestBrowser : public testing::Environment {
public:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "chenglan-desktop-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const std::string root = Root() = pattern;
        for (const char* folder : {"/shared", "/shared/applications", "/config", "/none", "/got"}) {
            ASSERT_EQ(::mkdir((root + folder).c_str(), 0700), 0);
        }
        // The system's shared data that GTK, GIO and WebKit need (the MIME database, the settings
        // schemas, the icons), without the system's applications.
        for (const char* shared : {"mime", "glib-2.0", "icons"}) {
            const std::string system = std::string("/usr/share/") + shared;
            if (std::filesystem::exists(system)) {
                std::filesystem::create_directory_symlink(system, root + "/shared/" + shared);
            }
        }
        Put(root + "/record", "#!/bin/sh\n"
                              "part=$(mktemp '" + root + "/got/.part.XXXXXX') || exit 1\n"
                              "printf '%s|%s' \"$#\" \"$1\" > \"$part\"\n"
                              "mv \"$part\" '" + root + "/got/'\"${part##*.part.}\"\n");
        ASSERT_EQ(::chmod((root + "/record").c_str(), 0700), 0);
        Put(root + "/shared/applications/chenglan-test-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + root +
                "/record %u\nMimeType=x-scheme-handler/http;\nNoDisplay=true\n");
        Put(root + "/config/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=chenglan-test-browser.desktop\n");
        // Only the test's own handler: no handler installed on the machine may answer instead, and
        // the test's choice of default comes first.
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root + "/shared").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root + "/none").c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        m_oldFolder = std::filesystem::current_path();
        std::filesystem::current_path(root);
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::current_path(m_oldFolder, error);
        std::filesystem::remove_all(Root(), error);
    }

private:
    std::filesystem::path m_oldFolder;
};

// What the handler recorded of each start so far, in no particular order.
inline std::vector<std::string> Recorded() {
    std::vector<std::string> starts;
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/got")) {
        if (entry.path().filename().string().front() == '.') continue;
        std::ifstream file(entry.path(), std::ios::binary);
        starts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return starts;
}

// Forgets every start recorded so far.
inline void ForgetStarts() {
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/got")) {
        std::filesystem::remove(entry.path());
    }
}

// Waits for the handler to have been started this many times, running `pump` between looks (a
// test with windows lets its events through); false when 30 seconds pass first.
inline bool WaitForStarts(std::size_t count, const std::function<void()>& pump = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Recorded().size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace test_desktop
