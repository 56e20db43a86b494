// The text, address and cookie routines on long outside input: each must stay linear in its length,
// including inputs built to drive a naive search or duplicate scan quadratic.

#include "web/cookies.h"
#include "web/markers.h"
#include "web/url_parts.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A text of n bytes "aaa...a" searched for the marker "aaa...ab" of n/2 bytes: every naive attempt
// matches almost the whole marker before failing.
void BM_TextBetweenRepetitiveMarker(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string text(n, 'a');
    const std::string leftMarker = std::string(n / 2, 'A') + "b";
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextBetween(text, leftMarker, "]"));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TextBetweenRepetitiveMarker)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity();

// An address whose host of n/2 letters nearly occurs many times before it does.
void BM_UrlPathLongHost(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string host(n / 2, 'a');
    const std::string address = "x" + std::string(n / 2 - 1, 'a') + "?http://" + host + "/path";
    for (auto _ : state) {
        benchmark::DoNotOptimize(UrlPath(address));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UrlPathLongHost)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Complexity();

// n distinct old cookies merged with n received ones of other names.
void BM_MergeCookiesManyItems(benchmark::State& state) {
    std::string oldText;
    std::string newText;
    for (long long i = 0; i < state.range(0); ++i) {
        oldText += "old" + std::to_string(i) + "=v; ";
        newText += "new" + std::to_string(i) + "=v; ";
    }
    for (auto _ : state) {
        std::string oldCookies = oldText;
        std::string newCookies = newText;
        benchmark::DoNotOptimize(MergeCookies(oldCookies, newCookies));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MergeCookiesManyItems)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();

// n items, half of them repeats, with a separator that nearly occurs everywhere.
void BM_RemoveDuplicateItemsManyItems(benchmark::State& state) {
    std::string listText;
    for (long long i = 0; i < state.range(0); ++i) {
        listText += "item" + std::to_string(i % (state.range(0) / 2)) + ";;;;,";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(RemoveDuplicateItems(listText, ";;;;,"));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RemoveDuplicateItemsManyItems)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();

}  // namespace
