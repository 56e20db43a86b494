/*
 * Tests the catalogue grid through its public calls. Each fixture test runs between InitCatalogue
 * and FreeCatalogue. The checks cover fresh cells being empty, every cell lying in one run ordered
 * category by category, text written through a cell pointer being read back, and out-of-range
 * indices giving nullptr with a one-line report on standard error. The lifetime test frees the
 * catalogue itself and checks that no lookup succeeds afterwards.
 */
#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { InitCatalogue(); }
    void TearDown() override { FreeCatalogue(); }
};

TEST_F(CatalogueTest, FreshCellsAreEmpty) {
    for (auto [c, e] : {std::pair{1LL, 1LL}, {1LL, 500LL}, {2LL, 1LL}, {57LL, 233LL}, {100LL, 500LL}}) {
        CatalogueEntry* entry = CatalogueAt(c, e);
        ASSERT_NE(entry, nullptr) << c << "," << e;
        EXPECT_EQ(entry->title, "");
        EXPECT_EQ(entry->videoAddress, "");
    }
}

TEST_F(CatalogueTest, CellsLieInOneRunCategoryByCategory) {
    CatalogueEntry* first = CatalogueAt(1, 1);
    // The pointer differences pin the layout. With 500 entries per category, cell (c, e) lies
    // (c-1)*500 + (e-1) cells after (1, 1). So (2, 1) is 500 cells on, and (100, 500) is 99*500 +
    // 499 = 49,999.
    EXPECT_EQ(CatalogueAt(1, 500) - first, 499);
    EXPECT_EQ(CatalogueAt(2, 1) - first, 500);
    EXPECT_EQ(CatalogueAt(100, 500) - first, 49'999);
}

TEST_F(CatalogueTest, StoredTextsAreReadBack) {
    CatalogueAt(2, 3)->title = "标题";
    CatalogueAt(2, 3)->videoAddress = "magnet:?xt=1";
    EXPECT_EQ(CatalogueAt(2, 3)->title, "标题");
    EXPECT_EQ(CatalogueAt(2, 3)->videoAddress, "magnet:?xt=1");
    EXPECT_EQ(CatalogueAt(3, 2)->title, "");
}

struct OutOfRangeCase {
    long long category;
    long long entry;
    const char* expectedReport;
};

TEST_F(CatalogueTest, OutOfRangeIsReportedAndNothingIsAccessed) {
    const OutOfRangeCase cases[] = {
        {101, 1, "IndexAboveSize at (101, 1)"},
        {1, 501, "IndexAboveSize at (1, 501)"},
        {0, 1, "IndexBelowOne at (0, 1)"},
        {1, 0, "IndexBelowOne at (1, 0)"},
        {-5, 900, "IndexBelowOne at (-5, 900)"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        CatalogueEntry* entry = CatalogueAt(c.category, c.entry);
        std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(entry, nullptr) << c.expectedReport;
        EXPECT_NE(report.find(c.expectedReport), std::string::npos) << report;
        // The first newline must be the report's last character, so each rejected lookup writes
        // exactly one newline-terminated line.
        EXPECT_EQ(report.find('\n'), report.size() - 1) << "one line: " << report;
    }
}

// This test uses no fixture because it calls FreeCatalogue itself and then checks that lookups
// after the release return nullptr.
TEST(CatalogueLifetime, NoAccessFollowsTheRelease) {
    InitCatalogue();
    CatalogueAt(1, 1)->title = "x";
    FreeCatalogue();
    EXPECT_EQ(CatalogueAt(1, 1), nullptr);
}

}  // namespace
