#pragma once
// The environment variables that name the program's four outside hosts, pointed where a test wants
// them. The program reads them once, at its first use of an address, and keeps them for the rest of
// the process, so a test points them before it opens a window or sends a request; CTest runs every
// test in a process of its own.
//
//     host_variables::PointAllAt(host_variables::ClosedPort);  // views fail at once, nothing leaves

#include <cstdlib>
#include <string>

namespace host_variables {

inline constexpr const char* Names[] = {
    "CHENGLAN_MAIN_HOST",
    "CHENGLAN_VIDEO_SITE_HOST",
    "CHENGLAN_MENU_HOST",
    "CHENGLAN_PARSE_HOST",
};

// The discard port on the loopback interface, where nothing listens: a view pointed there shows a
// failed load, a request fails at once, and no outside host is reached.
inline constexpr const char* ClosedPort = "127.0.0.1:9";

// Points all four variables at hostAndPort, written as an address writes it ("127.0.0.1:8080",
// "[::1]:8080").
inline void PointAllAt(const std::string& hostAndPort) {
    for (const char* name : Names) {
        ::setenv(name, hostAndPort.c_str(), 1);
    }
}

}  // namespace host_variables
