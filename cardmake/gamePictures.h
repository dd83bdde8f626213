// A game's pictures: decoding them, whether one shows the display, the one
// a person would pick, a screen of its run as a picture, and any of them
// made a cover as picfit makes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <stb_image.h>

#include "cardMaking.h"
#include "makeCover.h"

// A picture decoded, within the sizes picfit takes.
struct Decoded {
    std::unique_ptr<unsigned char, void (*)(void*)> rgba{nullptr, stbi_image_free};
    int width = 0, height = 0;
};

bool decodePicture(const std::filesystem::path& path, Decoded& picture);

// Whether a picture is the folder's cover picture (cover.png, ...).
bool isCoverPicture(const std::filesystem::path& path);

// The picture a person would pick for the game, decoded: the folder's
// cover picture, else the first of its named pictures that decodes, else
// the first of the others that shows the display, else the first of them
// that decodes. With `screensFirst`, a picture that shows the display is
// taken before any other but the cover picture. Empty `chosen` when none;
// `isScreen` says whether it shows the display; `said` gets a line for each
// picture that does not decode.
void pickPicture(const Game& game, Background background, bool screensFirst, Decoded& picture,
                 std::filesystem::path& chosen, bool& isScreen, std::string& said);

// A screen of a run, as a picture.
void screenPicture(const PackedScreen& screen, Decoded& picture);

// A cover made as picfit makes it: its page bytes, as hexlist makes them of
// the cover's PNG, and its pixels.
void coverBytes(const Decoded& picture, const CoverOptions& options, MadeCover& made);

// A cover's pixels a bit each, and back (a byte a pixel, 1 lit).
std::array<std::uint8_t, pictureBytes> packCover(const std::uint8_t* lit);
void unpackCover(const std::array<std::uint8_t, pictureBytes>& packed, std::uint8_t* lit);
