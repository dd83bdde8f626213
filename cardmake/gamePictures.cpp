/*
 * Turns picture files and kept screens into RGBA pixels, and those pixels into covers. pickPicture
 * decodes a game's candidates one by one, asks showsTheDisplay about each and hands over the first
 * that fits, or else the first that decoded. coverBytes takes such a picture, or one from
 * screenPicture, and fills a MadeCover with both the packed pixels and the page bytes.
 */
#include "gamePictures.h"

#include <cstdlib>
#include <vector>

#include "autoFrame.h"
#include "cardNames.h"
#include "imageFile.h"
#include "orientPicture.h"

namespace fs = std::filesystem;

bool decodePicture(const fs::path& path, Decoded& picture)
{
    ImageFile file;
    if (!openImage(path.u8string().c_str(), file)) return false;
    if (!decodableSize(file.width, file.height)) {
        // A refused size returns before decodeImage gets the file, so it is closed here.
        closeImage(file);
        return false;
    }
    picture.width = file.width;
    picture.height = file.height;
    picture.rgba.reset(decodeImage(file));
    return picture.rgba != nullptr;
}

namespace {

// Whether a picture shows the display: two colours, 128k x 64k, as it is
// or inside a frame or bars of one colour.
bool showsTheDisplay(const Decoded& picture, Background background)
{
    const PictureRegion whole{0, 0, picture.width, picture.height};
    for (const PictureRegion& region : {whole, trimOuterMargin(picture.rgba.get(), picture.width, picture.height)}) {
        // Both the whole picture and its trimmed part must be twice as wide as high and a multiple
        // of 128 wide: 256x128 goes on to the two-tone check, 320x160 does not.
        if (region.width != 2 * region.height || region.width % 128 != 0) continue;
        PictureOptions crop;
        crop.cropTo(region.x, region.y, region.width, region.height);
        RgbaPicture inside;
        orientPicture(picture.rgba.get(), picture.width, picture.height, crop, inside);
        TwoToneArt art;
        if (readTwoToneArt(inside.rgba.data(), inside.width, inside.height, background, art)) return true;
    }
    return false;
}

}  // namespace

bool isCoverPicture(const fs::path& path) { return lowerAscii(path.stem().u8string()) == "cover"; }

void pickPicture(const Game& game, Background background, bool screensFirst, Decoded& picture, fs::path& chosen,
                 bool& isScreen, std::string& said)
{
    auto broken = [&](const fs::path& path) {
        said += "WARNING: " + path.u8string() + ": not a picture the decoder reads; trying the next picture\n";
    };
    Decoded fallback;
    fs::path fallbackPath;
    isScreen = false;
    for (const bool named : {true, false})
        for (const fs::path& path : named ? game.named : game.others) {
            Decoded candidate;
            if (!decodePicture(path, candidate)) {
                broken(path);
                continue;
            }
            const bool screen = showsTheDisplay(candidate, background);
            // The first match ends the search, so list order matters. Without `screensFirst` any
            // named picture that decodes is taken, and one of the others must show the display.
            // With it, a named picture must show the display or be the cover picture, which
            // therefore has to come before named screens to win over them.
            if ((screen && (screensFirst || !named)) || (named && (!screensFirst || isCoverPicture(path)))) {
                picture = std::move(candidate);
                chosen = path;
                isScreen = screen;
                return;
            }
            // A picture that shows the display has been returned above in either mode, so the
            // fallback is not one and `isScreen` rightly stays false.
            if (fallbackPath.empty()) {
                fallback = std::move(candidate);
                fallbackPath = path;
            }
        }
    // When nothing decoded, this moves an empty picture and an empty path, which is how the caller
    // learns there is none.
    picture = std::move(fallback);
    chosen = fallbackPath;
}

void screenPicture(const PackedScreen& screen, Decoded& picture)
{
    picture.width = keptWidth;
    picture.height = keptHeight;
    std::vector<std::uint8_t> pixels(keptWidth * keptHeight);
    unpackScreen(screen, pixels.data());
    // Decoded releases its pixels with stbi_image_free, which by default is free(), so they come
    // from malloc and not from new.
    unsigned char* rgba = static_cast<unsigned char*>(std::malloc(pixels.size() * 4));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = pixels[i] ? 255 : 0;
        rgba[i * 4 + 3] = 255;
    }
    picture.rgba.reset(rgba);
}

std::array<std::uint8_t, pictureBytes> packCover(const std::uint8_t* lit)
{
    std::array<std::uint8_t, pictureBytes> packed;
    // `packed` starts uninitialised; packPixels clears the bytes it covers before setting bits, so
    // pictureBytes has to match pictureSide * pictureSide pixels at 8 to a byte.
    packPixels(lit, pictureSide * pictureSide, packed.data());
    return packed;
}

void unpackCover(const std::array<std::uint8_t, pictureBytes>& packed, std::uint8_t* lit)
{
    unpackPixels(packed.data(), pictureSide * pictureSide, lit);
}

// A cover made as picfit makes it, as the page bytes of its .sht.
void coverBytes(const Decoded& picture, const CoverOptions& options, MadeCover& made)
{
    DisplayPixels lit;
    makeCover(picture.rgba.get(), picture.width, picture.height, options, lit);
    made.lit = packCover(lit);
    unsigned char* bytes = made.bytes.data();
    // The cover's page bytes, as hexlist makes them of the cover's PNG.
    std::vector<unsigned char> rgba(pictureSide * pictureSide * 4, 255);
    // The buffer was filled with 255 and only the three colours are written here, so each pixel
    // stays opaque.
    for (int i = 0; i < pictureSide * pictureSide; ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = lit[i] ? 255 : 0;
    pageBytes(rgba.data(), bytes);
}

