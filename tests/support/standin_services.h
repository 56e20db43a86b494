#pragma once
// One loopback server that stands in for all four outside hosts of the program, with the host
// variables pointed at it from its construction (host_variables.h):
//   the product site    "/" the home page; "/yonghu.php" the account service, which answers every
//                       request with the reply the test sets ("ok" until it sets one);
//   the video site      "/1.html" the statistics page; "/gonggao.txt" the announcement, the bytes
//                       the test sets (until then, and when set to none, 404 Not Found);
//   the menu service    "/WangYe_cn.asp" the menu and advert pages;
//   the parse service   "/okapi.php" a page that plays the http address after "#!url=" and reports
//                       "/report?playing=<time>" once the clip's clock has moved, or
//                       "/report?error=<code>"; "/clip.mp4" a two-second H.264 clip.
// Every other path answers 404 Not Found. The pages are small HTML pages titled by their path.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_server.h"

class StandInServices {
public:
    explicit StandInServices(LoopbackAddress address = LoopbackAddress::IPv4);

    StandInServices(const StandInServices&) = delete;
    StandInServices& operator=(const StandInServices&) = delete;

    // "127.0.0.1:<port>" or "[::1]:<port>", as the host variables hold it.
    std::string HostAndPort() const { return m_server.HostAndPort(); }
    LoopbackServer& Server() { return m_server; }

    // The body of every reply of the account service from now on.
    void SetReply(std::string body);
    // The bytes of the announcement file from now on; none answers 404 Not Found.
    void SetAnnouncement(std::optional<std::string> bytes);
    // Keeps the home page from ever answering, so a view's first load never completes.
    void HoldHomePage() { m_holdHomePage = true; }

    // The requests so far whose target starts with the prefix, in order of arrival.
    std::vector<RecordedRequest> Requests(std::string_view targetPrefix) const;
    // How many requests so far had a target that starts with the prefix.
    std::size_t Count(std::string_view targetPrefix) const { return Requests(targetPrefix).size(); }
    // How many requests so far had exactly this target.
    std::size_t CountExactly(std::string_view target) const;
    // The requests for the announcement file so far.
    std::vector<RecordedRequest> AnnouncementRequests() const { return Requests("/gonggao.txt"); }
    // The targets of the account service's requests so far.
    std::vector<std::string> AccountRequests() const;

    // Every request so far, and every connection accepted so far, whatever they were for.
    std::size_t RequestCount() const { return m_server.Requests().size(); }
    int ConnectionCount() const { return m_server.ConnectionCount(); }

    // The clip "/clip.mp4" serves, made once per test program with ffmpeg (never committed); empty
    // when ffmpeg could not make it.
    static const std::string& Clip();

private:
    Reply Serve(const RecordedRequest& request);

    mutable std::mutex m_mutex;
    std::string m_reply = "ok";
    std::optional<std::string> m_announcement;
    std::atomic<bool> m_holdHomePage{false};
    LoopbackServer m_server;
};
