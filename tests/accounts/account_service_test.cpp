// The account service's addresses and the wiping of the texts that carry what was typed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "accounts/account_service.h"
#include "accounts/secret_text.h"
#include "support/host_variables.h"

namespace {

// Each of the 256 byte values is encoded on its own and compared with an expectation that snprintf
// builds.
TEST(AccountServiceTest, EveryByteButTheUnreservedIsEncodedInUpperCase) {
    const std::string unreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    for (int byte = 0; byte < 256; ++byte) {
        std::string encoded;
        AppendPercentEncoded(encoded, std::string(1, static_cast<char>(byte)));
        char expected[4];
        if (unreserved.find(static_cast<char>(byte)) != std::string::npos) {
            std::snprintf(expected, sizeof expected, "%c", byte);
        } else {
            // %02X prints two upper-case hex digits: byte 32 gives "%20", byte 229 gives "%E5".
            std::snprintf(expected, sizeof expected, "%%%02X", byte);
        }
        EXPECT_EQ(encoded, expected) << "byte " << byte;
    }
}

TEST(AccountServiceTest, AddressesGoToTheMainHostWithTheirPairsInOrder) {
    host_variables::PointAllAt("127.0.0.1:8123");
    // The space in "a b" becomes "%20", and an empty password still leaves "mima=" in place.
    EXPECT_EQ(LoginAddress("a b", "").View(), "http://127.0.0.1:8123/yonghu.php?act=login&yonghuming=a%20b&mima=");
    // Each UTF-8 byte of "名" is encoded separately, and "&" becomes "%26" so that it cannot split
    // a pair.
    EXPECT_EQ(RegistrationAddress("名", "&", "1").View(),
              "http://127.0.0.1:8123/yonghu.php?act=reg&yonghuming=%E5%90%8D&mima=%26&qq=1");
    EXPECT_TRUE(IsAccepted("ok"));
    // Only the exact reply "ok" is accepted; a change of case, surrounding spaces, CR LF or an
    // empty reply all fail.
    for (const char* reply : {"OK", "ok\r\n", " ok", "ok ", "", "no"}) {
        EXPECT_FALSE(IsAccepted(reply)) << reply;
    }
}

TEST(AccountServiceTest, WipedTextsLeaveNoByteBehind) {
    std::string text(64, 'p');  // long enough to live outside the string object
    const char* bytes = text.data();
    WipeText(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(std::string(bytes, 64), std::string(64, '\0'));

    std::string handedOver(64, 'q');
    const char* handedBytes = handedOver.data();
    const SecretText secret(std::move(handedOver));
    EXPECT_EQ(secret.View(), std::string(64, 'q'));
    // The moved-in text's old buffer is expected to read as zeros while View still shows 64 'q's,
    // so SecretText keeps its bytes elsewhere.
    EXPECT_EQ(std::string(handedBytes, 64), std::string(64, '\0')) << "the text it was given is wiped";
}

}  // namespace
