#pragma once
// A move-only owner of one file descriptor, closed when its owner goes.

#include <unistd.h>

#include <utility>

class UniqueFd {
public:
    UniqueFd() = default;
    // Takes over a descriptor the caller owns; a negative one means none.
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.m_fd, -1));
        }
        return *this;
    }
    ~UniqueFd() { Reset(); }

    // The descriptor, still owned here; -1 when none is held.
    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

    // Closes the descriptor held and keeps the one given instead.
    void Reset(int fd = -1) {
        const int old = std::exchange(m_fd, fd);
        if (old >= 0) {
            ::close(old);
        }
    }

    // Gives the descriptor up to the caller, who closes it from now on; -1 when none was held.
    int Release() { return std::exchange(m_fd, -1); }

    // Closes the descriptor now and says whether the close reported no error, for a writer whose
    // data may fail to reach the file only at close.
    bool Close() {
        const int old = std::exchange(m_fd, -1);
        return old < 0 || ::close(old) == 0;
    }

private:
    int m_fd = -1;
};
