#pragma once
// A piece of a test run in a forked child process, for what holds once per process (the program
// reads its host variables once) or must not touch the test's own process (namespaces of its own).
// The child runs only the given function and ends; the test reads what it returned and what it
// wrote on standard error.
//
//     const ChildRun run = RunInChild([] { return MainHost(); });
//     EXPECT_EQ(run.result, "127.0.0.1:8001");
//     EXPECT_EQ(run.messages, "");

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

struct ChildRun {
    std::string result;    // what the function returned
    std::string messages;  // what the child wrote on standard error
};

// Forks, runs body in the child with its standard error caught, and waits for the child to end. The
// child ends with _exit, so nothing of the test program's own runs at its end; a child that did not
// end normally is a test failure.
inline ChildRun RunInChild(const std::function<std::string()>& body) {
    int result[2];
    int messages[2];
    if (::pipe(result) != 0 || ::pipe(messages) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        ::close(messages[0]);
        ::dup2(messages[1], STDERR_FILENO);
        const std::string text = body();
        const bool written = ::write(result[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(result[1]);
    ::close(messages[1]);
    // Both pipes at once, so that a child writing much to one never waits on the other.
    ChildRun run;
    pollfd fds[2] = {{result[0], POLLIN, 0}, {messages[0], POLLIN, 0}};
    std::string* texts[2] = {&run.result, &run.messages};
    for (int open = 2; open > 0;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            ADD_FAILURE() << "poll";
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0) {
                char buffer[4096];
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    texts[i]->append(buffer, static_cast<std::size_t>(got));
                } else {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
    return run;
}
