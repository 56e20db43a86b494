/*
 * Holds the Catalogue as a single heap array of 50,000 entries, created by InitCatalogue and
 * released by FreeCatalogue; CatalogueAt checks both indexes before mapping them to a cell.
 */
#include "core/catalogue.h"

#include <memory>

#include "platform/program.h"

namespace {

// One run of cells, category by category: (c, e) lies at (c - 1) * 500 + (e - 1).
std::unique_ptr<CatalogueEntry[]> catalogue;

}  // namespace

void InitCatalogue() {
    catalogue = std::make_unique<CatalogueEntry[]>(CatalogueCategories * CatalogueEntriesPerCategory);
}

void FreeCatalogue() {
    catalogue.reset();
}

CatalogueEntry* CatalogueAt(long long categoryNumber, long long entryNumber) {
    // Lower bounds are checked first, so (0, 600) is reported as IndexBelowOne, not
    // IndexAboveSize.
    if (entryNumber < 1 || categoryNumber < 1) {
        ReportRuntimeError(RuntimeErrorCode::IndexBelowOne, {categoryNumber, entryNumber});
        return nullptr;
    }
    if (categoryNumber > CatalogueCategories || entryNumber > CatalogueEntriesPerCategory) {
        ReportRuntimeError(RuntimeErrorCode::IndexAboveSize, {categoryNumber, entryNumber});
        return nullptr;
    }
    if (!catalogue) {
        return nullptr;
    }
    // For example, (2, 3) gives 1 * 500 + 2 = cell 502.
    return &catalogue[(categoryNumber - 1) * CatalogueEntriesPerCategory + (entryNumber - 1)];
}
