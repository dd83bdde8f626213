// libFuzzer target: preview's readers of list.txt and of font headers on
// arbitrary text. What they accept must keep to the formats' bounds.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue.h"
#include "fontTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;

    std::vector<CatalogueEntry> entries;
    if (parseCatalogue(text, entries, error)) {
        for (const CatalogueEntry& e : entries)
            if (e.shortName.empty() || e.shortName.size() > 15 || e.title.size() > 32) std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    DisplayFont font;
    error.clear();
    if (parseFontHeader(text, font, error)) {
        if (font.glyphs < 0 || font.glyphs > 95) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
