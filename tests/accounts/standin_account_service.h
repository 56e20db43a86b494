#pragma once
// A loopback server that stands in for all four outside hosts of the login window and the main
// window: the account service answers every request with the reply the test sets, the announcement
// file is the bytes the test sets, and the pages of the browser views answer with small pages of
// their own.

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/loopback_server.h"

class StandInAccountService {
public:
    StandInAccountService() {
        for (const char* variable :
             {"CHENGLAN_MAIN_HOST", "CHENGLAN_VIDEO_SITE_HOST", "CHENGLAN_MENU_HOST", "CHENGLAN_PARSE_HOST"}) {
            setenv(variable, HostAndPort().c_str(), 1);
        }
    }

    // "127.0.0.1:<port>", as the host variables hold it.
    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(m_server.Port()); }

    // The body of every reply of the account service from now on.
    void SetReply(std::string body) {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(body);
    }

    // The bytes of the announcement file "/gonggao.txt" from now on; none answers 404 Not Found with
    // a page of its own.
    void SetAnnouncement(std::optional<std::string> bytes) {
        std::lock_guard lock(m_mutex);
        m_announcement = std::move(bytes);
    }

    // The requests for the announcement file so far, in order of arrival.
    std::vector<RecordedRequest> AnnouncementRequests() const {
        std::vector<RecordedRequest> requests;
        for (const RecordedRequest& request : m_server.Requests()) {
            if (request.Target().starts_with("/gonggao.txt")) {
                requests.push_back(request);
            }
        }
        return requests;
    }

    // Every request so far, and every connection accepted so far, whatever they were for.
    std::size_t RequestCount() const { return m_server.Requests().size(); }
    int ConnectionCount() const { return m_server.ConnectionCount(); }

    // The targets of the account service's requests so far, in order of arrival.
    std::vector<std::string> AccountRequests() const {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : m_server.Requests()) {
            if (request.Target().starts_with("/yonghu.php")) {
                targets.push_back(request.Target());
            }
        }
        return targets;
    }

private:
    static Reply Answer(std::string_view status, std::string_view type, std::string_view body) {
        return Reply{.bytes = MakeResponse(
                         status, "Content-Type: " + std::string(type) + "\r\nConnection: close\r\n", body)};
    }

    static std::string Page(const char* title) {
        return std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title +
               "</title></head><body><p>" + title + "</p></body></html>";
    }

    Reply Serve(const RecordedRequest& request) {
        const std::string target = request.Target();
        const std::string path = target.substr(0, target.find('?'));
        if (path == "/yonghu.php") {
            std::lock_guard lock(m_mutex);
            return Answer("200 OK", "text/plain", m_reply);
        }
        if (path == "/gonggao.txt") {
            std::lock_guard lock(m_mutex);
            if (m_announcement) {
                return Answer("200 OK", "text/plain", *m_announcement);
            }
        }
        if (path == "/" || path == "/1.html" || path == "/WangYe_cn.asp") {
            return Answer("200 OK", "text/html", Page(path.c_str()));
        }
        return Answer("404 Not Found", "text/html", Page("not found"));
    }

    mutable std::mutex m_mutex;
    std::string m_reply = "ok";
    std::optional<std::string> m_announcement;
    LoopbackServer m_server{[this](const RecordedRequest& request) { return Serve(request); }};
};
