/*
 * Stands in for the program's remote services on one loopback server. The constructor starts the
 * server with Serve as its handler and then hands the server's host and port to
 * host_variables::PointAllAt. Serve picks an answer by path, ignoring the query, and falls back to
 * 404 for unknown paths. The account reply and the announcement can be changed at any time under
 * m_mutex, which Serve also takes. The query methods filter the server's own recording of
 * requests.
 */
#include "support/standin_services.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/host_variables.h"

namespace {

// The parse page: plays the address after "#!url=" when it is an http address, and tells its
// server once the clip's clock has moved.
constexpr const char* ParsePageHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>parse</title></head><body>
<video id="player" muted autoplay playsinline></video>
<script>
const player = document.getElementById('player');
let address = '';
try { address = decodeURIComponent(location.hash.replace(/^#!url=/, '')); } catch (e) {}
let reported = false;
player.addEventListener('timeupdate', () => {
  if (!reported && player.currentTime > 0) {
    reported = true;
    fetch('/report?playing=' + player.currentTime);
  }
});
player.addEventListener('error', () => fetch('/report?error=' + (player.error ? player.error.code : 0)));
if (/^http:\/\//.test(address)) player.src = address;
</script></body></html>)";

// The same unescaped text is used as both title and paragraph; for example, Page("/1.html") shows
// "/1.html" twice.
std::string Page(std::string_view title) {
    const std::string text(title);
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + text + "</title></head><body><p>" + text +
           "</p></body></html>";
}

Reply Answer(std::string_view status, std::string_view type, std::string_view body,
             std::string_view extraHeaders = {}) {
    // Every answer asks the client to close the connection. Each line of extraHeaders must end in
    // "\r\n" of its own, because it is appended after these lines.
    std::string headers = "Content-Type: " + std::string(type) + "\r\nConnection: close\r\n";
    headers += extraHeaders;
    return Reply{.bytes = MakeResponse(status, headers, body)};
}

// The clip, whole or the one byte range asked for, as a media player asks for it.
Reply ClipAnswer(const RecordedRequest& request) {
    const std::string& clip = StandInServices::Clip();
    long long first = 0;
    long long last = -1;
    // sscanf returning 1 means only the start was read: "bytes=100-" leaves last at -1. An absent
    // or unreadable Range, or a start at or past the end, gets the whole clip with 200.
    if (std::sscanf(request.Header("Range").c_str(), "bytes=%lld-%lld", &first, &last) >= 1 &&
        first < static_cast<long long>(clip.size())) {
        // An open or too-large end is cut to the last byte. For a 1000-byte clip, "bytes=100-"
        // becomes 100-999/1000.
        if (last < first || last >= static_cast<long long>(clip.size())) {
            last = static_cast<long long>(clip.size()) - 1;
        }
        std::string range = "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                            std::to_string(clip.size()) + "\r\nAccept-Ranges: bytes\r\n";
        // Both ends are inclusive, so the length is last - first + 1, which is 900 bytes in the
        // example above.
        return Answer("206 Partial Content", "video/mp4", std::string_view(clip).substr(first, last - first + 1),
                      range);
    }
    return Answer("200 OK", "video/mp4", clip, "Accept-Ranges: bytes\r\n");
}

}  // namespace

StandInServices::StandInServices(LoopbackAddress address)
    : m_server([this](const RecordedRequest& request) { return Serve(request); }, address) {
    // The server is a member built in the initializer, so its port is already bound when the
    // variables are set.
    host_variables::PointAllAt(m_server.HostAndPort());
}

void StandInServices::SetReply(std::string body) {
    std::lock_guard lock(m_mutex);
    m_reply = std::move(body);
}

void StandInServices::SetAnnouncement(std::optional<std::string> bytes) {
    std::lock_guard lock(m_mutex);
    m_announcement = std::move(bytes);
}

std::vector<RecordedRequest> StandInServices::Requests(std::string_view targetPrefix) const {
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : m_server.Requests()) {
        // This is a prefix match: queries after the prefix still match, and an empty prefix
        // returns every request.
        if (request.Target().starts_with(targetPrefix)) {
            found.push_back(request);
        }
    }
    return found;
}

std::size_t StandInServices::CountExactly(std::string_view target) const {
    std::size_t count = 0;
    for (const RecordedRequest& request : m_server.Requests()) {
        // The whole target must match, query included, so "/a?x=1" does not count toward "/a".
        count += request.Target() == target ? 1 : 0;
    }
    return count;
}

std::vector<std::string> StandInServices::AccountRequests() const {
    std::vector<std::string> targets;
    for (const RecordedRequest& request : Requests("/yonghu.php")) {
        targets.push_back(request.Target());
    }
    return targets;
}

const std::string& StandInServices::Clip() {
    // The clip is built once per process, on first use; a static local's initialization runs only
    // once even when threads race. The file name carries the process id, so test processes running
    // side by side do not overwrite each other. If ffmpeg fails, the empty string is kept for the
    // rest of the process.
    static const std::string clip = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("chenglan-clip-" + std::to_string(::getpid()) + ".mp4");
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 "
                                    "-c:v libx264 -pix_fmt yuv420p -movflags +faststart '" +
                                    path.string() + "'";
        if (std::system(command.c_str()) != 0) {
            return std::string();
        }
        std::ifstream file(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::filesystem::remove(path);
        return bytes;
    }();
    return clip;
}

Reply StandInServices::Serve(const RecordedRequest& request) {
    const std::string target = request.Target();
    // When there is no '?', find returns npos and the whole target is used.
    const std::string path = target.substr(0, target.find('?'));
    if (path == "/yonghu.php") {
        std::lock_guard lock(m_mutex);
        return Answer("200 OK", "text/plain", m_reply);
    }
    // Without an announcement this route falls through the checks below and ends as a 404.
    if (path == "/gonggao.txt") {
        std::lock_guard lock(m_mutex);
        if (m_announcement) {
            return Answer("200 OK", "text/plain", *m_announcement);
        }
    }
    // The hold check comes before the ordinary home-page route, so it takes precedence while
    // m_holdHomePage is set.
    if (path == "/" && m_holdHomePage) {
        return Reply{.neverAnswer = true};
    }
    if (path == "/" || path == "/1.html" || path == "/WangYe_cn.asp") {
        return Answer("200 OK", "text/html", Page(path));
    }
    if (path == "/okapi.php") {
        return Answer("200 OK", "text/html; charset=utf-8", ParsePageHtml);
    }
    if (path == "/clip.mp4") {
        return ClipAnswer(request);
    }
    if (path == "/report") {
        return Answer("204 No Content", "text/plain", "");
    }
    // Any path not matched above gets a 404 page.
    return Answer("404 Not Found", "text/html", Page("not found"));
}
