#pragma once
// The account service: login and registration, each one plain HTTP GET of "/yonghu.php" on the
// product site's host (MainHost), with the typed values percent-encoded in the query. The service
// speaks plain HTTP and takes the password in the query: that is its protocol, so the address is
// handled as a secret (secret_text.h) and goes nowhere but to the request.

#include <string>
#include <string_view>

#include "accounts/secret_text.h"

inline constexpr std::string_view AccountServicePath = "/yonghu.php";
// The one reply that means the service accepted the request, byte for byte.
inline constexpr std::string_view AcceptedReply = "ok";

// The toasts of the outcomes; an accepted login shows none.
inline constexpr std::string_view LoginRefusedText = "登录失败！";
inline constexpr std::string_view RegisteredText = "注册成功！";
inline constexpr std::string_view RegistrationRefusedText = "注册失败！";

// Appends the text percent-encoded by RFC 3986: the unreserved bytes (A-Z, a-z, 0-9, "-", ".", "_",
// "~") as they are, every other byte as "%" and two upper-case hexadecimal digits.
void AppendPercentEncoded(std::string& out, std::string_view text);

// "http://" + host + "/yonghu.php?act=login&yonghuming=" + account + "&mima=" + password, the two
// values encoded and nothing else checked or trimmed.
SecretText LoginAddress(std::string_view account, std::string_view password);

// As LoginAddress with act=reg, then yonghuming, mima and qq in that order.
SecretText RegistrationAddress(std::string_view account, std::string_view password, std::string_view qq);

// Whether the reply is exactly "ok": nothing trimmed, no letter case ignored.
bool IsAccepted(std::string_view reply);
