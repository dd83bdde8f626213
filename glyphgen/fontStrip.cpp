#include "fontStrip.h"

#include <stb_image.h>

#include <cstdio>

#include "decodeGuard.h"
#include "fontHeader.h"
#include "glyphScan.h"
#include "outputFile.h"

namespace {

void writeGlyph(const GlyphRecord& glyph, void* header)
{
    writeGlyphLine(static_cast<std::FILE*>(header), glyph);
}

}  // namespace

int generateFontHeader(const char* stripName, const char* headerName)
{
    // The header of the file tells its size, so a strip of the wrong height
    // or of an absurd width is refused before its pixels are decoded.
    int w = 0, h = 0, n = 0;
    std::FILE* file = std::fopen(stripName, "rb");
    if (file == nullptr || !decoderCanTake(file) || !stbi_info_from_file(file, &w, &h, &n)) {
        std::printf("ERROR: could not open file");
        if (file != nullptr) std::fclose(file);
        return 1;
    }
    unsigned char* strip = nullptr;
    if (h != stripHeight) {
        std::printf("ERROR: Unexpected image height %d\n", h);
    } else if (w > maxStripWidth) {
        std::printf("ERROR: Image width %d is more than the %d columns a strip may have\n", w, maxStripWidth);
    } else {
        strip = stbi_load_from_file(file, &w, &h, &n, 4);
        if (strip == nullptr || h != stripHeight || w > maxStripWidth) std::printf("ERROR: could not open file");
    }
    std::fclose(file);
    if (strip == nullptr || h != stripHeight || w > maxStripWidth) {
        stbi_image_free(strip);
        return 1;
    }

    OutputFile header;
    if (!beginOutput(header, headerName)) {
        std::printf("ERROR: Unable to open output file %s\n", headerName);
        stbi_image_free(strip);
        return 1;
    }
    writeHeaderOpening(header.stream);
    scanGlyphs(strip, w, writeGlyph, header.stream);
    writeHeaderClosing(header.stream);
    stbi_image_free(strip);
    if (!finishOutput(header)) {
        std::printf("ERROR: Unable to write output file %s\n", headerName);
        return 1;
    }
    return 0;
}
