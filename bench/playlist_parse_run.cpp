// One whole process of the loader's work without a window, for playlist_bench to time against
// `xmllint --noout` on the same file: read the file named on the command line, convert it, find the
// category blocks and their entries, store both texts of every entry in its Catalogue cell, and end
// the way the program ends, releasing the Catalogue. Exits with 0 when at least one entry was stored.
// Linked with --as-needed, so it loads none of the window toolkit's libraries.

#include <string>
#include <string_view>

#include "core/catalogue.h"
#include "core/playlist_parse.h"
#include "core/playlist_text.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/regex.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    InitCatalogue();
    RegisterExitRoutine(FreeCatalogue);
    const std::string text = Utf8ToAnsi(ReadWholeFile(argv[1]));
    Regex categoryRegex;
    if (!categoryRegex.Compile(CategoryPattern)) ExitProgram(1);
    long long stored = 0;
    long long categoryNumber = 0;
    for (const RegexMatch& block : categoryRegex.FindAllMatches(text)) {
        if (++categoryNumber > CatalogueCategories) break;
        const std::string_view categoryBlock = GetSubMatchText(block, text, 1);
        // The name is copied as the loader copies it into its tree item.
        const std::string name(CategoryName(categoryBlock));
        Regex entryRegex;
        if (!entryRegex.Compile(EntryPattern)) continue;
        long long entryNumber = 0;
        for (const RegexMatch& entry : entryRegex.FindAllMatches(categoryBlock)) {
            const std::string_view entryText = GetSubMatchText(entry, categoryBlock, 1);
            CatalogueEntry* cell = CatalogueAt(categoryNumber, ++entryNumber);
            if (cell == nullptr) break;
            cell->title = MarkerValue(entryText, TitleMarker);
            cell->videoAddress = MarkerValue(entryText, AddressMarker);
            ++stored;
        }
    }
    ExitProgram(stored > 0 ? 0 : 1);
}
