// The loader on real widgets: each case writes a playlist file, loads it on a worker thread while
// the UI thread runs, and compares the tree shown, the Catalogue cells, both bars and the run-time
// reports with what the case expects.

#include "core/playlist_loader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/catalogue.h"
#include "platform/folders.h"
#include "playlist_window.h"

namespace {

using namespace std::string_literals;
using namespace playlist_window;

// The title and address one catalogue cell is expected to hold.
struct Entry {
    std::string title;
    std::string videoAddress;
};

// A category as the tree should show it, with its entries in file order.
struct Category {
    std::string name;
    std::vector<Entry> entries;
};

// One load case: the file's bytes, the categories expected in the tree and cells, both expected
// bars, and the expected number of IndexAboveSize reports.
struct LoadCase {
    std::string name;
    std::string file;
    std::vector<Category> categories;
    BarValues categoryBar;
    BarValues entryBar;
    int reports = 0;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

// What the layout stores until the loader writes a bar.
constexpr BarValues StoredBar{100, 0};

// Builds one entry element, with the title in Tit and the address in Url.
std::string Mms(const std::string& title, const std::string& address) {
    return "<mms Tit=\"" + title + "\" Url=\"" + address + "\" />";
}

const std::string TwoCategories = "<Nodes name=\"A\">" + Mms("a1", "http://a.example/1") + Mms("a2", "ftp://a.example/2") +
                                  "</Nodes><Nodes name=\"B\">" + Mms("b1", "ed2k://|file|b1|1|AB|/") +
                                  Mms("b2", "magnet:?xt=urn:btih:0123") + Mms("b3", "thunder://QUFiM1pa") + "</Nodes>";
const std::vector<Category> TwoCategoriesLoaded = {
    {"A", {{"a1", "http://a.example/1"}, {"a2", "ftp://a.example/2"}}},
    {"B", {{"b1", "ed2k://|file|b1|1|AB|/"}, {"b2", "magnet:?xt=urn:btih:0123"}, {"b3", "thunder://QUFiM1pa"}}},
};

LoadCase BeyondHundredCategories() {
    // The first 100 categories fill the catalogue and are all expected. Category 101 and its two
    // entries are expected nowhere in the tree or cells, with a category bar of {101, 101}, an
    // entry bar of {1, 1} and one report.
    LoadCase c{"beyond 100 categories", "", {}, {101, 101}, {1, 1}, 1};
    for (int n = 1; n <= 100; ++n) {
        const std::string number = std::to_string(n);
        c.file += "<Nodes name=\"N" + number + "\">" + Mms("t" + number, "u" + number) + "</Nodes>\n";
        c.categories.push_back({"N" + number, {{"t" + number, "u" + number}}});
    }
    c.file += "<Nodes name=\"N101\">" + Mms("x", "y") + Mms("x", "y") + "</Nodes>";
    return c;
}

LoadCase BeyondFiveHundredEntries() {
    // One category of 502 entries is expected to show and store only the first 500, with an entry
    // bar of {502, 502} and one report.
    LoadCase c{"beyond 500 entries", "<Nodes name=\"Many\">", {{"Many", {}}}, {1, 1}, {502, 502}, 1};
    for (int n = 1; n <= 502; ++n) {
        const std::string number = std::to_string(n);
        c.file += Mms("t" + number, "u" + number) + "\n";
        if (n <= 500) c.categories[0].entries.push_back({"t" + number, "u" + number});
    }
    c.file += "</Nodes>";
    return c;
}

// Other expectations, read from the cases: a nested start tag is ignored, and a2 falls outside
// every block; the extra-attributes case expects the name "A\" kind=\"x", up to the last quote in
// the tag; a block inside a comment still loads; an empty last category sets the entry bar to {0,
// 2}.
std::vector<LoadCase> Cases() {
    // Entity references stay as written. Missing quotes give truncated or empty values. Invalid
    // UTF-8 becomes EF BF BD, the replacement character. Everything after the zero byte is lost.
    // An empty file, or one with no block, leaves the entry bar at StoredBar.
    return {
        {"two categories of two and three entries", TwoCategories, TwoCategoriesLoaded, {2, 2}, {3, 3}},
        {"byte-order mark", "\xEF\xBB\xBF" + TwoCategories, TwoCategoriesLoaded, {2, 2}, {3, 3}},
        {"one element per line",
         "<?xml version=\"1.0\"?>\r\n<KXN>\r\n  <Nodes name=\"电影\">\r\n    <mms Tit=\"星河\"\r\n         "
         "Url=\"http://a.example/1\" />\r\n  </Nodes>\r\n</KXN>\r\n",
         {{"电影", {{"星河", "http://a.example/1"}}}}, {1, 1}, {1, 1}},
        {"address before title", "<Nodes name=\"A\"><mms Url=\"u\" Tit=\"t\" /></Nodes>", {{"A", {{"t", "u"}}}},
         {1, 1}, {1, 1}},
        {"extra attributes", "<Nodes name=\"A\" kind=\"x\"><mms Id=\"1\" Tit=\"t\" Size=\"2\" Url=\"u\" /></Nodes>",
         {{"A\" kind=\"x", {{"t", "u"}}}}, {1, 1}, {1, 1}},
        {"start tag inside a block",
         "<Nodes name=\"A\">" + Mms("a1", "u1") + "<Nodes name=\"B\">" + Mms("b1", "v1") + "</Nodes>" + Mms("a2", "u2") +
             "</Nodes>",
         {{"A", {{"a1", "u1"}, {"b1", "v1"}}}}, {1, 1}, {2, 2}},
        {"entries outside every block", Mms("x", "y") + "<Nodes name=\"A\">" + Mms("a", "u") + "</Nodes>" + Mms("z", "w"),
         {{"A", {{"a", "u"}}}}, {1, 1}, {1, 1}},
        {"block in a comment",
         "<!-- <Nodes name=\"C\">" + Mms("c", "w") + "</Nodes> --><Nodes name=\"A\">\n</Nodes>",
         {{"C", {{"c", "w"}}}, {"A", {}}}, {2, 2}, {0, 1}},
        {"empty category last", "<Nodes name=\"A\">" + Mms("a", "u") + Mms("b", "v") + "</Nodes><Nodes name=\"E\"></Nodes>",
         {{"A", {{"a", "u"}, {"b", "v"}}}, {"E", {}}}, {2, 2}, {0, 2}},
        {"entity references kept",
         "<Nodes name=\"Tom &amp; Jerry\">" + Mms("A &lt;1&gt; &#x4E00;", "http://a.example/?x=1&amp;y=2") + "</Nodes>",
         {{"Tom &amp; Jerry", {{"A &lt;1&gt; &#x4E00;", "http://a.example/?x=1&amp;y=2"}}}}, {1, 1}, {1, 1}},
        {"last byte inside a Chinese character",
         "<Nodes name=\"剧\">" + Mms("第一集", "bt://a.example/1") + "</Nodes>末", {{"剧", {{"第一集", "bt://a.example/1"}}}},
         {1, 1}, {1, 1}},
        {"missing markers and quotes",
         "<Nodes name=\"A\"><mms Url=\"u\" /><mms Tit=\"t\" /><mms Tit=\"t4 Url=\"u4 /><mms Tit=\"t5 /></Nodes>"
         "<Nodes name=\"B'>" + Mms("b", "v") + "</Nodes>",
         {{"A", {{"", "u"}, {"t", ""}, {"t4 Url=", ""}, {"", ""}}}, {"", {{"b", "v"}}}}, {2, 2}, {1, 1}},
        {"invalid UTF-8, then a zero byte",
         "<Nodes name=\"A\xFF\">" + Mms("a\xE6", "u") + "</Nodes><Nodes name=\"B\">\0"s + Mms("b", "v") + "</Nodes>",
         {{"A\xEF\xBF\xBD", {{"a\xEF\xBF\xBD", "u"}}}}, {1, 1}, {1, 1}},
        {"empty file", "", {}, {0, 0}, StoredBar},
        {"no block", "<KXN>" + Mms("a", "u") + "</KXN>", {}, {0, 0}, StoredBar},
        BeyondHundredCategories(),
        BeyondFiveHundredEntries(),
    };
}

std::string TestName(const testing::TestParamInfo<LoadCase>& info) {
    std::string name;
    // Parameter names may hold only letters, digits and underscores, so every other byte,
    // including each byte of a Chinese character, becomes '_'.
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    // Searching resumes one byte after each hit, so overlapping occurrences are counted too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class PlaylistLoadTest : public testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override {
        InitCatalogue();
        ASSERT_TRUE(OpenMainWindow());
        // The created event's own loader finds no playlist beside the test program.
        StopPlaylistLoader();
        ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    }

    void TearDown() override {
        CloseMainWindow();
        StopPlaylistLoader();
        FreeCatalogue();
    }

    // Loads the file on a worker thread, as the loader thread does, while the UI thread runs on;
    // gives what the load reported on standard error.
    std::string LoadOnWorker(const std::string& path) {
        testing::internal::CaptureStderr();
        std::atomic<bool> done = false;
        // The load runs on its own thread while the UI thread runs events. The loader's queued UI
        // changes can then be applied before the thread finishes.
        std::thread worker([&] {
            LoadPlaylistFile(path);
            done = true;
        });
        EXPECT_TRUE(toolkit_testing::RunUntil([&] { return done.load(); }, std::chrono::seconds(30)));
        worker.join();
        // Changes queued just before the worker finished are applied here, after the join.
        EXPECT_TRUE(toolkit_testing::WaitForQueuedChanges(std::chrono::seconds(30)));
        return testing::internal::GetCapturedStderr();
    }
};

TEST_P(PlaylistLoadTest, FillsTreeCellsAndBars) {
    const LoadCase& c = GetParam();
    // The process id in the name keeps runs in parallel from sharing one file.
    const std::string path = testing::TempDir() + "chenglan-playlist-" + std::to_string(getpid()) + ".xml";
    {
        // Binary mode writes CRLF line ends and zero bytes unchanged.
        std::ofstream file(path, std::ios::binary);
        file << c.file;
    }
    const std::string reports = LoadOnWorker(path);
    std::filesystem::remove(path);

    std::vector<ShownItem> expectedTree;
    long long storedCells = 0;
    for (std::size_t i = 0; i < c.categories.size(); ++i) {
        const Category& category = c.categories[i];
        // Category and entry numbers are 1-based positions in file order.
        ShownItem item{category.name, static_cast<std::int64_t>(i + 1), {}};
        for (std::size_t e = 0; e < category.entries.size(); ++e) {
            const Entry& entry = category.entries[e];
            item.children.push_back({entry.title, static_cast<std::int64_t>(e + 1), {}});
            const CatalogueEntry* cell = CatalogueAt(i + 1, e + 1);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->title, entry.title) << "cell " << i + 1 << "," << e + 1;
            EXPECT_EQ(cell->videoAddress, entry.videoAddress) << "cell " << i + 1 << "," << e + 1;
            // A cell with both strings empty counts as unwritten, as in the missing-quotes case.
            storedCells += !entry.title.empty() || !entry.videoAddress.empty();
        }
        expectedTree.push_back(std::move(item));
    }
    EXPECT_EQ(ShownTree(), expectedTree);

    long long filledCells = 0;
    // The whole 100 by 500 grid is scanned, so a write to any cell outside the expected ones fails
    // the count.
    for (long long category = 1; category <= CatalogueCategories; ++category) {
        for (long long entry = 1; entry <= CatalogueEntriesPerCategory; ++entry) {
            const CatalogueEntry* cell = CatalogueAt(category, entry);
            filledCells += !cell->title.empty() || !cell->videoAddress.empty();
        }
    }
    EXPECT_EQ(filledCells, storedCells) << "every other cell stays untouched";

    EXPECT_EQ(ReadBar(CategoryProgressBar), c.categoryBar);
    EXPECT_EQ(ReadBar(EntryProgressBar), c.entryBar);
    EXPECT_EQ(CountOf(reports, "IndexAboveSize"), c.reports) << reports;
}

INSTANTIATE_TEST_SUITE_P(Playlists, PlaylistLoadTest, testing::ValuesIn(Cases()), TestName);

TEST_F(PlaylistLoadTest, MissingFileLoadsNothing) {
    const std::string reports = LoadOnWorker(testing::TempDir() + "chenglan-no-such-playlist.xml");
    EXPECT_TRUE(ShownTree().empty());
    // A missing file gives a category bar of {0, 0} and leaves the entry bar as stored, with no
    // report naming the program.
    EXPECT_EQ(ReadBar(CategoryProgressBar), (BarValues{0, 0}));
    EXPECT_EQ(ReadBar(EntryProgressBar), StoredBar);
    EXPECT_EQ(reports.find("chenglan"), std::string::npos) << reports;
}

TEST_F(PlaylistLoadTest, LoadsAfterTheItemsAlreadyThere) {
    const std::string path = testing::TempDir() + "chenglan-playlist-twice-" + std::to_string(getpid()) + ".xml";
    {
        std::ofstream file(path, std::ios::binary);
        file << "<Nodes name=\"A\">" << Mms("a", "u") << "</Nodes>";
    }
    LoadOnWorker(path);
    LoadOnWorker(path);
    std::filesystem::remove(path);
    const std::vector<ShownItem> once = {{"A", 1, {{"a", 1, {}}}}};
    // The second load adds its items after the first load's, again numbering them from 1.
    EXPECT_EQ(ShownTree(), (std::vector<ShownItem>{once[0], once[0]}));
}

// The sample placed beside the program: four categories, every address of a form the address hint
// names, nothing reported.
TEST_F(PlaylistLoadTest, SamplePlaylistLoads) {
    const std::string reports = LoadOnWorker(CHENGLAN_SAMPLE_PLAYLIST);
    const std::vector<ShownItem> tree = ShownTree();
    ASSERT_EQ(tree.size(), 4u);
    const std::pair<const char*, std::size_t> categories[] = {{"电影", 4}, {"电视剧", 3}, {"纪录片", 2}, {"动画", 2}};
    for (std::size_t c = 0; c < tree.size(); ++c) {
        EXPECT_EQ(tree[c].text, categories[c].first);
        ASSERT_EQ(tree[c].children.size(), categories[c].second) << tree[c].text;
        for (std::size_t e = 0; e < tree[c].children.size(); ++e) {
            const CatalogueEntry* cell = CatalogueAt(c + 1, e + 1);
            EXPECT_EQ(cell->title, tree[c].children[e].text);
            // Every address must contain "://" or start with "magnet:?".
            EXPECT_TRUE(cell->videoAddress.find("://") != std::string::npos ||
                        cell->videoAddress.starts_with("magnet:?"))
                << cell->videoAddress;
        }
    }
    EXPECT_EQ(reports.find("chenglan"), std::string::npos) << reports;
}

// With no playlist beside the program, creating MainWindow loads nothing and says nothing.
TEST(PlaylistCreatedEventTest, NoFileBesideTheProgram) {
    InitCatalogue();
    // The test means nothing if a playlist does lie beside the program, so that is ruled out
    // first.
    ASSERT_FALSE(std::filesystem::exists(ProgramDirectory() + "/KXN.xml"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(OpenMainWindow());
    // A category bar maximum of 0 shows that the created event's load ended with nothing found.
    EXPECT_TRUE(toolkit_testing::RunUntil([] { return ReadBar(CategoryProgressBar).maximum == 0; }));
    StopPlaylistLoader();
    ASSERT_TRUE(toolkit_testing::WaitForQueuedChanges());
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ShownTree().empty());
    EXPECT_EQ(ReadBar(CategoryProgressBar), (BarValues{0, 0}));
    EXPECT_EQ(ReadBar(EntryProgressBar), StoredBar);
    EXPECT_EQ(reports.find("chenglan"), std::string::npos) << reports;
    CloseMainWindow();
    FreeCatalogue();
}

}  // namespace
