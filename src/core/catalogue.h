#pragma once
// The Catalogue: every playlist entry, 100 categories by 500 entries, indexed from 1, category first.

#include <string>

struct CatalogueEntry {
    std::string title;
    std::string videoAddress;
};

inline constexpr long long CatalogueCategories = 100;
inline constexpr long long CatalogueEntriesPerCategory = 500;

// Creates the Catalogue with 50,000 empty entries.
void InitCatalogue();

// Releases the Catalogue; every later access finds no entry. Registered as an exit routine.
void FreeCatalogue();

// The tested access: the entry at (categoryNumber, entryNumber). An index out of range is reported
// as IndexBelowOne or IndexAboveSize and gives nullptr; so does any access while no Catalogue exists.
CatalogueEntry* CatalogueAt(long long categoryNumber, long long entryNumber);
