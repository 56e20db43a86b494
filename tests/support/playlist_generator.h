#pragma once
// A playlist of the largest size the Catalogue holds, as an editor saves it: one element per line,
// Chinese titles and long addresses, about 7 MB for 100 categories of 500 entries.

#include <cstdio>
#include <string>

inline std::string GeneratePlaylist(int categories, int entriesPerCategory) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KXN>\n";
    char line[256];
    for (int c = 1; c <= categories; ++c) {
        std::snprintf(line, sizeof line, "  <Nodes name=\"分类%03d 电影\">\n", c);
        text += line;
        for (int e = 1; e <= entriesPerCategory; ++e) {
            std::snprintf(line, sizeof line,
                          "    <mms Tit=\"青石巷 第%03d集 高清版\" "
                          "Url=\"thunder://QUFodHRwOi8vbWVkaWEuZXhhbXBsZS5jb20vc2VyaWVz/c%03d/e%03d/bluestone.mp4ZZ\" />\n",
                          e, c, e);
            text += line;
        }
        text += "  </Nodes>\n";
    }
    text += "</KXN>\n";
    return text;
}
