/*
 * Turns a sprite's frames into one-bit tones and packs them into page-ordered bytes. The tone step
 * picks one method for the whole art, so its frames are treated alike, and gives each frame a lit
 * and an opaque array with one entry per pixel. The packing step takes those arrays with the width
 * and height passed separately, which must be the ones the arrays were made with. Both steps share
 * one cutoff between opaque and transparent, so partial alpha does not survive into the output.
 */
#include "spriteBytes.h"

#include <algorithm>
#include <cstring>

#include "adjustLight.h"
#include "fitPicture.h"
#include "linearLight.h"

namespace {

bool opaque(const unsigned char* pixel) { return pixel[3] > 127; }

// The linear light of a colour, as the tone methods weigh it.
float lightOf(std::uint32_t rgb)
{
    unsigned char pixel[4] = {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                              static_cast<unsigned char>(rgb), 255};
    float light;
    luminancesOverBlack(pixel, 1, &light);
    return light;
}

// Packed as 0xRRGGBB, the layout lightOf unpacks; the top byte is always zero.
std::uint32_t colourOf(const unsigned char* pixel) { return (pixel[0] << 16) | (pixel[1] << 8) | pixel[2]; }

// The colours of the art's opaque pixels, if there are at most two.
bool twoColours(const SpriteArt& art, std::vector<std::uint32_t>& colours)
{
    // Expects `colours` empty on entry. The match is exact, so two nearly equal shades count as
    // two, and a third colour ends the scan. Art with no opaque pixel gives true and an empty
    // list.
    for (const std::vector<unsigned char>& frame : art.frames)
        for (std::size_t i = 0; i < frame.size(); i += 4) {
            if (!opaque(&frame[i])) continue;
            std::uint32_t colour = colourOf(&frame[i]);
            if (std::find(colours.begin(), colours.end(), colour) != colours.end()) continue;
            if (colours.size() == 2) return false;
            colours.push_back(colour);
        }
    return true;
}

}  // namespace

bool hasTransparency(const SpriteArt& art)
{
    for (const std::vector<unsigned char>& frame : art.frames)
        for (std::size_t i = 0; i < frame.size(); i += 4)
            if (!opaque(&frame[i])) return true;
    return false;
}

std::vector<SpriteFrame> spriteTones(const SpriteArt& art, const ToneSettings& tones)
{
    const std::size_t pixels = static_cast<std::size_t>(art.width) * art.height;
    std::vector<std::uint32_t> colours;
    bool drawn = twoColours(art, colours);
    // Drawn in two tones: which colour is lit.
    std::uint32_t litColour = 0xFFFFFFFF;
    // On equal light the colour found second is lit. A single colour of light 0.5 or less leaves
    // litColour at 0xFFFFFFFF, which no packed colour can equal, so its pixels stay unlit.
    if (drawn && colours.size() == 2)
        litColour = lightOf(colours[0]) > lightOf(colours[1]) ? colours[0] : colours[1];
    else if (drawn && colours.size() == 1 && lightOf(colours[0]) > 0.5f)
        litColour = colours[0];

    const bool onWhite = tones.picture.background == Background::white;
    // A plain threshold of light left as it is needs no picture: each opaque
    // pixel's light against the threshold's, as plainThreshold compares them
    // (the light adjustment changes no opaque pixel of such art).
    const bool direct = !drawn && tones.dither == Dither::none && tones.threshold >= 0 && tones.picture.lightNeutral();
    const float above = direct ? lightAboveCode(tones.threshold) : 0.0f;
    std::vector<SpriteFrame> frames;
    frames.reserve(art.frames.size());
    FittedPicture picture;
    std::vector<float> coverage;
    for (const std::vector<unsigned char>& rgba : art.frames) {
        SpriteFrame frame;
        frame.lit.assign(pixels, 0);
        frame.opaque.assign(pixels, 0);
        // Filled before the tones, because all three branches below read it.
        for (std::size_t i = 0; i < pixels; ++i) frame.opaque[i] = opaque(&rgba[i * 4]);
        if (drawn) {
            for (std::size_t i = 0; i < pixels; ++i)
                frame.lit[i] = frame.opaque[i] ? colourOf(&rgba[i * 4]) == litColour : onWhite;
        } else if (direct) {
            litAboveLight(rgba.data(), frame.opaque.data(), pixels, above, onWhite, frame.lit.data());
        } else {
            // The opaque pixels' own colours (alpha aside), their light
            // adjusted; the transparent ones the background.
            pictureAsItIs(rgba.data(), art.width, art.height, picture, frame.opaque.data());
            if (!tones.picture.lightNeutral() || onWhite) {  // else the light stays as it is
                // Alpha is already cut to yes or no, so each coverage is exactly 0 or 1.
                coverage.assign(frame.opaque.begin(), frame.opaque.end());
                adjustLight(picture, &coverage, tones.picture);
            }
            reduceToTwoTones(picture, tones.dither, tones.threshold, true, frame.lit.data());
            // The reduction writes a tone for the transparent pixels too; they are put back to the
            // background here.
            for (std::size_t i = 0; i < pixels; ++i) frame.lit[i] = frame.opaque[i] ? frame.lit[i] : onWhite;
        }
        // Only opaque pixels flip, so transparent ones keep the background's tone.
        if (tones.invert)
            for (std::size_t i = 0; i < pixels; ++i)
                if (frame.opaque[i]) frame.lit[i] = !frame.lit[i];
        frames.push_back(std::move(frame));
    }
    return frames;
}

void spriteBytes(const std::vector<SpriteFrame>& frames, int width, int height, bool interleaved,
                 std::vector<std::uint8_t>& image, std::vector<std::uint8_t>* mask)
{
    // Rounded up to whole pages: 12x10 takes 2 pages, 24 bytes a frame, or 48 interleaved.
    const std::size_t pages = (static_cast<std::size_t>(height) + 7) / 8, perFrame = pages * width;
    const std::size_t step = interleaved ? 2 : 1;
    // The zero fill matters: bits are only ORed in below, and spare bits of the last page stay 0.
    image.assign(2 + frames.size() * perFrame * step, 0);
    // One byte each, so a side above 255 would wrap; readSpriteArt refuses such frames.
    image[0] = static_cast<std::uint8_t>(width);
    image[1] = static_cast<std::uint8_t>(height);
    // Copied while image holds just the size bytes and zeros, so both arrays start alike.
    if (mask != nullptr) mask->assign(image.begin(), image.end());
    std::uint8_t* imageOut = image.data() + 2;
    // Interleaved, each mask byte sits in `image` right after its image byte, even when `mask` is
    // null.
    std::uint8_t* maskOut = interleaved ? imageOut + 1 : mask != nullptr ? mask->data() + 2 : nullptr;
    // Row by row, each pixel's bit into the byte of its column and page.
    for (const SpriteFrame& frame : frames) {
        for (int y = 0; y < height; ++y) {
            // The top row of a page is the lowest bit. In a 12 wide sprite, pixel x 3, y 10 is bit
            // 2 of byte 12 + 3 = 15 of its frame; interleaved, byte 24 + 6 = 30, with its mask in
            // 31.
            const int shift = y % 8;
            const std::size_t page = static_cast<std::size_t>(y / 8) * width * step;
            const std::uint8_t* lit = &frame.lit[static_cast<std::size_t>(y) * width];
            const std::uint8_t* opaque = &frame.opaque[static_cast<std::size_t>(y) * width];
            std::uint8_t* imageRow = imageOut + page;
            if (step == 1)
                for (int x = 0; x < width; ++x) imageRow[x] |= static_cast<std::uint8_t>((lit[x] != 0) << shift);
            else
                for (int x = 0; x < width; ++x) imageRow[x * 2] |= static_cast<std::uint8_t>((lit[x] != 0) << shift);
            if (maskOut != nullptr) {
                std::uint8_t* maskRow = maskOut + page;
                if (step == 1)
                    for (int x = 0; x < width; ++x) maskRow[x] |= static_cast<std::uint8_t>((opaque[x] != 0) << shift);
                else
                    for (int x = 0; x < width; ++x) maskRow[x * 2] |= static_cast<std::uint8_t>((opaque[x] != 0) << shift);
            }
        }
        // Frames follow one another with no header between them.
        imageOut += perFrame * step;
        if (maskOut != nullptr) maskOut += perFrame * step;
    }
}
