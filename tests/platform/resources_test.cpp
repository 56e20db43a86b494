// Resources compiled into the program, read back as bytes.

#include "platform/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string SourceFile(const std::string& path) {
    std::ifstream file(std::string(CHENGLAN_RESOURCES_DIR) + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(BuiltInResourceTest, GivesTheFileAsCompiledInAndKeepsItForTheProcess) {
    // Stored as it is, and compressed when compiled in: both come back as the file's bytes.
    for (const char* name : {"ui/chenglan.css", "skins/cool-black.lsk"}) {
        const std::string_view first = BuiltInResource(std::string("/chenglan/") + name);
        ASSERT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, SourceFile(name)) << name;
        const std::string_view again = BuiltInResource(std::string("/chenglan/") + name);
        EXPECT_EQ(again.data(), first.data()) << name << ": one copy, valid for the process";
    }
}

TEST(BuiltInResourceTest, NothingForAPathWithoutAResource) {
    for (const char* path : {"/chenglan/no-such-file", "/chenglan/ui", "", "relative/path"}) {
        EXPECT_TRUE(BuiltInResource(path).empty()) << path;
    }
}

}  // namespace
