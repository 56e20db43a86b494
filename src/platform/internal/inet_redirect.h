#pragma once
// Private to src/platform: what a request carries when the WinINet-shaped layer follows a redirect,
// so that nothing of the address asked for but its origin goes to another origin, as browsers keep
// it by default.

#include <optional>
#include <string>
#include <string_view>

namespace inet_internal {

// Where a request goes: the scheme and host in lower case, and the port, the scheme's own when the
// address names none.
struct Origin {
    std::string scheme;
    std::string host;
    long port = 0;

    bool operator==(const Origin&) const = default;
};

// The origin of an absolute http or https address; none for any other text.
std::optional<Origin> OriginOf(std::string_view address);

// The address named by the first non-empty Location line of a raw response head (CR LF form),
// resolved against the address of the request it answers; none when there is no such line or it
// names no address.
std::optional<std::string> LocationOf(std::string_view rawHead, std::string_view requestAddress);

// Whether the layer follows a response of this status that names a Location.
bool IsFollowedRedirectStatus(long status);

// The request that follows a redirect of this status: a GET without a body for a 303 (a HEAD stays
// a HEAD) and for a 301 or 302 of a POST; the same verb with the same body otherwise.
struct RedirectedVerb {
    std::string verb;
    bool keepsBody = false;
};
RedirectedVerb VerbAfterRedirect(long status, std::string_view verb);

// The Referer that a request to target carries for the referrer the caller gave:
// strict-origin-when-cross-origin, the default policy of browsers. The referrer whole when it has
// target's origin, else its origin alone ("http://host:port/"), and nothing from https to http or
// when the referrer is no http or https address.
std::string ReferrerFor(std::string_view referrer, const Origin& target);

// The caller's header lines (CR LF between them) as a request that follows a redirect to target
// sends them, the first request of the chain having gone to asked: Referer lines as ReferrerFor
// says (left out when that is nothing), and Cookie and Authorization lines left out unless target
// is asked's origin. The other lines stay as they are.
std::string HeaderLinesFor(std::string_view headers, const Origin& asked, const Origin& target);

}  // namespace inet_internal
