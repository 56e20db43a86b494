// FetchPageText against plain libcurl: 1,000 sequential GETs of one loopback page each way, in one
// run, and the ratio of the two. Both sides open a fresh connection per GET (the engine keeps
// nothing between calls); a reused libcurl handle is measured too, for reference only.

#include "web/request.h"

#include "support/loopback_server.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int GetsPerRun = 1000;

LoopbackServer& Server() {
    static LoopbackServer server(MakeResponse("200 OK", "Content-Type: text/plain\r\n", std::string(2048, 'a')));
    return server;
}

size_t Collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

struct SlistCloser {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The header lines FetchPageText sends, so both sides put the same bytes on the wire.
std::unique_ptr<curl_slist, SlistCloser> SameHeaders(const std::string& url) {
    curl_slist* list = nullptr;
    for (std::string line : {"Referer: " + url, std::string("Accept: */*"), std::string("Accept-Language: zh-cn"),
                             std::string("Content-Type: application/x-www-form-urlencoded"), std::string("Expect:")})
        list = curl_slist_append(list, line.c_str());
    return std::unique_ptr<curl_slist, SlistCloser>(list);
}

void GetWith(CURL* easy, const std::string& url, curl_slist* headers, std::string& body) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(DefaultUserAgent).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(easy);
}

void FetchPageTextGets(benchmark::State& state) {
    const std::string url = Server().Url("/page");
    for (auto _ : state) {
        for (int i = 0; i < GetsPerRun; ++i) benchmark::DoNotOptimize(FetchPageText(url));
    }
}

void CurlEasyGets(benchmark::State& state) {
    const std::string url = Server().Url("/page");
    auto headers = SameHeaders(url);
    for (auto _ : state) {
        for (int i = 0; i < GetsPerRun; ++i) {
            std::string body;
            CURL* easy = curl_easy_init();
            GetWith(easy, url, headers.get(), body);
            curl_easy_cleanup(easy);
            benchmark::DoNotOptimize(body);
        }
    }
}

void CurlEasyReusedHandleGets(benchmark::State& state) {
    const std::string url = Server().Url("/page");
    auto headers = SameHeaders(url);
    CURL* easy = curl_easy_init();
    for (auto _ : state) {
        for (int i = 0; i < GetsPerRun; ++i) {
            std::string body;
            GetWith(easy, url, headers.get(), body);
            benchmark::DoNotOptimize(body);
        }
    }
    curl_easy_cleanup(easy);
}

// Loopback timings swing with whatever else the machine runs, so each side is measured several
// times, interleaved with the other (--benchmark_enable_random_interleaving), and medians compared.
BENCHMARK(FetchPageTextGets)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseRealTime();
BENCHMARK(CurlEasyGets)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseRealTime();
BENCHMARK(CurlEasyReusedHandleGets)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseRealTime();

// Prints as usual and remembers each benchmark's median real time, for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_realTime[run.run_name.function_name] = run.GetAdjustedRealTime();
                m_cpuTime[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }
    std::map<std::string, double> m_realTime;
    std::map<std::string, double> m_cpuTime;
};

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.begin() + 1, {interleave, aggregatesOnly});
    argc = int(arguments.size());
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ours = reporter.m_realTime.find("FetchPageTextGets");
    auto theirs = reporter.m_realTime.find("CurlEasyGets");
    if (ours != reporter.m_realTime.end() && theirs != reporter.m_realTime.end() && theirs->second > 0) {
        std::printf("FetchPageText / libcurl easy, %d GETs each, median real time: %.3f, median CPU time: %.3f\n",
                    GetsPerRun, ours->second / theirs->second,
                    reporter.m_cpuTime[ours->first] / reporter.m_cpuTime[theirs->first]);
    }
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
