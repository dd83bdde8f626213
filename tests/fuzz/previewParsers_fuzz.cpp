// libFuzzer target: preview's readers of list.txt, of font headers and of
// sprites headers on arbitrary text. What they accept must keep to the
// formats' bounds.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue.h"
#include "fontTable.h"
#include "spriteTable.h"

// The same bytes go to all three readers in turn. Each must either accept them with results inside
// the bounds or refuse them with a message; a refusal that leaves error empty aborts.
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
    // Without clearing, a message from the reader before would hide a refusal that sets none.
    error.clear();
    if (parseFontHeader(text, font, error)) {
        if (font.glyphs < 0 || font.glyphs > 95) std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    std::vector<SpriteImage> sprites;
    error.clear();
    if (parseSpriteHeader(text, sprites, error)) {
        for (const SpriteImage& s : sprites) {
            // The cast comes first so that the whole product is computed as size_t. A 16 x 8
            // sprite of 3 frames needs 384 entries in both lit and drawn.
            std::size_t pixels = static_cast<std::size_t>(s.width) * s.height * s.frames;
            if (s.width > 255 || s.height > 255 || s.frames < 1 || s.lit.size() != pixels || s.drawn.size() != pixels)
                std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
