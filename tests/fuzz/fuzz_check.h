#pragma once
// Shared helpers of the fuzz targets: a failed check aborts, so libFuzzer keeps the input as a crash.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Aborts with the failed condition and the source line when condition is false.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);    \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

// A-Z folded onto a-z, nothing else: the plain model of the routines' case rule.
inline char FoldForModel(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The plain quadratic search the fast one must agree with.
inline std::size_t NaiveFind(std::string_view haystack, std::string_view needle, std::size_t from,
                             bool ignoreCase) {
    for (std::size_t at = from; at + needle.size() <= haystack.size(); ++at) {
        std::size_t i = 0;
        while (i < needle.size() && (ignoreCase ? FoldForModel(haystack[at + i]) == FoldForModel(needle[i])
                                                : haystack[at + i] == needle[i])) {
            ++i;
        }
        if (i == needle.size()) {
            return at;
        }
    }
    return std::string_view::npos;
}
