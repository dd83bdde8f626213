#include "fontStrip.h"

#include <stb_image.h>

#include <cstdio>

#include "imageFile.h"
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
    // A strip of the wrong height or of an absurd width is refused by the
    // size in its header, before its pixels are decoded.
    ImageFile file;
    if (!openImage(stripName, file)) {
        std::printf("ERROR: could not open file");
        return 1;
    }
    if (file.height != stripHeight || file.width > maxStripWidth) {
        if (file.height != stripHeight)
            std::printf("ERROR: Unexpected image height %d\n", file.height);
        else
            std::printf("ERROR: Image width %d is more than the %d columns a strip may have\n", file.width,
                        maxStripWidth);
        closeImage(file);
        return 1;
    }
    int w = file.width;
    unsigned char* strip = decodeImage(file);
    if (strip == nullptr) {
        std::printf("ERROR: could not open file");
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
