#pragma once
// Every outside address of the program. Paths, queries and fragments are fixed; each of the four
// outside hosts has a built-in placeholder that one environment variable replaces, so the demo and
// the tests can point the program at stand-in services:
//   CHENGLAN_MAIN_HOST        the product site (home page, account service)
//   CHENGLAN_VIDEO_SITE_HOST  the product's video site (statistics page, announcement, website)
//   CHENGLAN_MENU_HOST        the outside menu service (menu page, advert page)
//   CHENGLAN_PARSE_HOST       the outside parse service (parse page)
// The variables are read once, at the first use of any address, and kept for the rest of the run,
// so that every request of a run goes to the same hosts. A value that is not a host with an optional
// ":port" (host_value.h) is ignored with one line on standard error, and the placeholder serves.

#include <string>

// The product site's host, from CHENGLAN_MAIN_HOST or the built-in placeholder; never empty. Each of
// the four hosts is followed by ":" and its port when its variable gave one.
std::string MainHost();
// The product's video-site host, from CHENGLAN_VIDEO_SITE_HOST or the built-in placeholder.
std::string VideoSiteHost();
// The outside menu service's host, from CHENGLAN_MENU_HOST or the built-in placeholder.
std::string MenuHost();
// The outside parse service's host, from CHENGLAN_PARSE_HOST or the built-in placeholder.
std::string ParseHost();

// "http://" + parse host + "/okapi.php#!url="; a video address is appended to it unencoded.
std::string ParsePagePrefix();
// "http://" + menu host + "/WangYe_cn.asp?id=5743", the page behind the menu-page button.
std::string MenuPage();
// The product's home page as a bare host name, without scheme or path (loaded as http://).
std::string HomePage();
// "http://" + video-site host + "/1.html", loaded unseen by the statistics view.
std::string StatsPage();
// "http://" + menu host + "/WangYe_cn.asp?id=6271", the advert shown in the login window.
std::string AdvertPage();
// "http://" + video-site host + "/gonggao.txt", the announcement fetched on a press of its label.
std::string AnnouncementUrl();
// "http://" + video-site host, without a path: the product's website, opened in the browser.
std::string WebsiteAddress();

// NowPlayingLabel's line until the first playback: the website of the program's author, on the
// product site's host.
std::string AuthorWebsiteLine();

// The text put before the chosen entry's title in the now-playing label.
inline constexpr const char* NowPlayingPrefix = "开始播放：";
