// libFuzzer target: spritegen's reading of art (PNG, GIF with its frames and
// blocks, BMP...) on arbitrary file bytes, cut into frames of a size the
// input's last byte chooses, then made two tones and page bytes, and packed
// (packSprite unpacks every frame again and throws where one differs).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzFiles.h"
#include "spriteArt.h"
#include "spriteBytes.h"
#include "spriteCompress.h"

namespace {

FuzzFiles files;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    files = fuzzFiles("sprite-fuzz", ".gif", ".h");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The last byte: 0 the whole picture, otherwise cells of 1 to 32 pixels.
    const int cell = data[size - 1] % 33;
    prepareRun(files, data, size - 1);
    SpriteArt art;
    std::string error;
    if (!readSpriteArt(files.input, cell, cell, PictureOptions{}, art, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (art.width < 1 || art.height < 1 || art.width > maxSpriteSide || art.height > maxSpriteSide || art.frames.empty())
        std::abort();
    if (cell != 0 && (art.width != cell || art.height != cell)) std::abort();
    for (const std::vector<unsigned char>& frame : art.frames)
        if (frame.size() != static_cast<std::size_t>(art.width) * art.height * 4) std::abort();

    std::vector<SpriteFrame> frames = spriteTones(art, ToneSettings{});
    std::vector<std::uint8_t> image, mask;
    spriteBytes(frames, art.width, art.height, false, image, &mask);
    const std::size_t pages = (static_cast<std::size_t>(art.height) + 7) / 8;
    if (image.size() != 2 + frames.size() * pages * art.width || mask.size() != image.size()) std::abort();
    // Packing takes time by the square of a frame's bytes: small sprites only.
    if (image.size() <= 8192) {
        packSprite(image, static_cast<int>(frames.size()), false);
        packSprite(mask, static_cast<int>(frames.size()), false, Packing::fast);
    }
    return 0;
}
