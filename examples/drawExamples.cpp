// Draws the example inputs: font/font.png from the glyph pictures in
// font/glyphs.txt, the 64 x 64 artwork of the example card folder, the
// artwork of other sizes, colours and formats in art/ that picfit fits, and
// the sprites of sprites/ (a sheet, an animated GIF, a transparent sprite).
//
//   drawExamples EXAMPLES_DIR
//
// The results are committed; run this again after changing glyphs.txt.

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "glyphPictures.h"

namespace {

using Glyph = std::vector<unsigned char>;  // page bytes, bit 0 the top row

bool fail(const std::string& message)
{
    std::fprintf(stderr, "drawExamples: %s\n", message.c_str());
    return false;
}

struct Canvas {
    int width, height;
    std::vector<unsigned char> rgba;
    Canvas(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0)
    {
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    }
    void set(int x, int y, unsigned char r, unsigned char g, unsigned char b)
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    }
    bool save(const std::string& path) const
    {
        return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0 || fail("cannot write " + path);
    }
    void setAlpha(int x, int y, unsigned char alpha) { rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = alpha; }
};

// The strip: every glyph's columns followed by one empty separator column,
// except the double quote, which is followed directly by the next glyph.
bool drawFont(const std::vector<Glyph>& glyphs, const std::string& path)
{
    int width = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        width += static_cast<int>(glyphs[i].size()) + (i == 1 ? 0 : 1);
    Canvas strip(width, 8);
    int x = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        for (unsigned char column : glyphs[i]) {
            for (int y = 0; y < 8; ++y)
                if (column & (1u << y)) strip.set(x, y, 255, 255, 255);
            ++x;
        }
        if (i != 1) ++x;
    }
    return strip.save(path);
}

// Writes text with the glyphs, one blank column between characters.
void drawText(Canvas& canvas, const std::vector<Glyph>& glyphs, int x, int y, const std::string& text,
              unsigned char r, unsigned char g, unsigned char b)
{
    for (char c : text) {
        if (c < '!' || c > '~') {
            x += 4;
            continue;
        }
        for (unsigned char column : glyphs[c - '!']) {
            for (int row = 0; row < 8; ++row)
                if (column & (1u << row)) canvas.set(x, y + row, r, g, b);
            ++x;
        }
        ++x;
    }
}

// A frame, a motif and a caption. The colours are chosen so that the red
// channel alone (above 128 is lit) keeps the picture readable, as artwork
// for the display must.
bool drawArt(const std::vector<Glyph>& glyphs, const std::string& path, int motif, const std::string& caption)
{
    Canvas art(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) art.set(x, y, 20, 40 + y, 90 + x);  // a blue backdrop: unlit
    for (int i = 0; i < 64; ++i) {
        art.set(i, 0, 250, 200, 40);
        art.set(i, 63, 250, 200, 40);
        art.set(0, i, 250, 200, 40);
        art.set(63, i, 250, 200, 40);
    }
    for (int y = 4; y < 48; ++y) {
        for (int x = 4; x < 60; ++x) {
            bool lit = false;
            double dx = x - 32, dy = y - 26;
            switch (motif) {
            case 0: lit = ((x / 8) + (y / 8)) % 2 == 0 && x > 8 && x < 56 && y > 6 && y < 46; break;
            case 1: lit = std::fabs(std::sqrt(dx * dx + dy * dy) - 16) < 2.5 || dx * dx + dy * dy < 30; break;
            case 2: lit = ((x + y) / 5) % 2 == 0; break;
            default:
                lit = (y > 44 - (x % 32 < 16 ? x % 32 : 32 - x % 32) * 2) ||
                      ((x - 48) * (x - 48) + (y - 12) * (y - 12) < 36);
            }
            if (lit) art.set(x, y, 255, 120 + y, 60);
        }
    }
    int textWidth = 0;
    for (char c : caption) textWidth += (c < '!' || c > '~') ? 4 : static_cast<int>(glyphs[c - '!'].size()) + 1;
    drawText(art, glyphs, (64 - textWidth) / 2, 52, caption, 255, 255, 255);
    return art.save(path);
}

// Artwork as people have it: a wide JPEG scene, a tall BMP, a PNG logo on
// a transparent background. Sizes and colours a display picture never has.
bool drawWideScene(const std::string& path)
{
    Canvas scene(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // A night sky that pales toward the horizon, a ringed planet,
            // a rocket with its flame, and hills.
            double dx = x - 230, dy = y - 70;
            double planet = dx * dx + dy * dy;
            double ring = std::fabs(dx * 0.25 + dy) < 6 && std::fabs(dx) < 70 && planet > 1500;
            bool star = (x * 7919 + y * 104729) % 211 == 0;
            unsigned char r = static_cast<unsigned char>(10 + y / 3), g = static_cast<unsigned char>(15 + y / 3),
                          b = static_cast<unsigned char>(60 + y / 2);
            if (star) r = g = b = 240;
            if (planet < 40 * 40) {
                r = static_cast<unsigned char>(200 - planet / 16);
                g = static_cast<unsigned char>(150 - planet / 20);
                b = 90;
            }
            if (ring) r = 230, g = 210, b = 170;
            if (std::fabs(x - 90.0) < 9 && y > 60 && y < 130) r = g = b = 225;   // the body
            if (std::fabs(x - 90.0) < 18 - (y - 112) && y > 112 && y < 130) r = 200, g = 40, b = 40;  // fins
            if (std::fabs(x - 90.0) < (y - 40) / 2.5 && y > 40 && y <= 60) r = 200, g = 40, b = 40;   // the nose
            if (std::fabs(x - 90.0) < 6 && y >= 130 && y < 130 + 25 - std::fabs(x - 90.0) * 3) r = 255, g = 170, b = 30;
            if (y > 170 + 12 * std::sin(x / 25.0)) r = 30, g = 70, b = 35;
            scene.set(x, y, r, g, b);
        }
    return stbi_write_jpg(path.c_str(), scene.width, scene.height, 4, scene.rgba.data(), 90) != 0 ||
           fail("cannot write " + path);
}

bool drawTallScene(const std::string& path)
{
    Canvas scene(96, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 96; ++x) {
            // A lander over grey craters under a black sky with Earth.
            unsigned char v = 0;
            double ex = x - 70, ey = y - 20;
            if (ex * ex + ey * ey < 100) {
                scene.set(x, y, 60, 120, 220);
                continue;
            }
            if (y > 95 + 6 * std::sin(x / 9.0)) {
                double cx = x - 30, cy = y - 112;
                v = static_cast<unsigned char>(cx * cx / 4 + cy * cy < 40 ? 70 : 150 + (x * 13 + y * 7) % 30);
            }
            scene.set(x, y, v, v, v);
        }
    for (int y = 50; y < 70; ++y)
        for (int x = 38; x < 58; ++x) scene.set(x, y, 210, 200, 60);  // the cabin
    for (int i = 0; i < 14; ++i) {
        scene.set(40 - i / 2, 70 + i, 180, 180, 180);  // the legs
        scene.set(56 + i / 2, 70 + i, 180, 180, 180);
    }
    return stbi_write_bmp(path.c_str(), scene.width, scene.height, 4, scene.rgba.data()) != 0 ||
           fail("cannot write " + path);
}

bool drawLogo(const std::string& path)
{
    Canvas logo(200, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x) {
            // A ghost: a round head, a wavy hem, two eyes; the rest is clear,
            // with a soft edge.
            double dx = x - 100, dy = y - 70;
            double head = std::sqrt(dx * dx + dy * dy);
            bool body = (y >= 70 && std::fabs(dx) < 55 && y < 130 + 8 * std::sin(dx / 6.0)) || head < 55;
            double edge = body ? 1.0 : std::max(0.0, 1.0 - (head - 55) / 4);
            bool eye = (std::pow(x - 80.0, 2) + std::pow(y - 65.0, 2) < 90) || (std::pow(x - 120.0, 2) + std::pow(y - 65.0, 2) < 90);
            if (eye)
                logo.set(x, y, 20, 20, 60);
            else
                logo.set(x, y, 120, 230, 255);
            logo.setAlpha(x, y, static_cast<unsigned char>(255 * edge));
        }
    return logo.save(path);
}

// A sprite sheet: four frames of 16 x 16, a ship with a flickering
// flame, drawn in two tones (white on black).
bool drawShipSheet(const std::string& path)
{
    Canvas sheet(64, 16);
    for (int frame = 0; frame < 4; ++frame)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                int dx = std::abs(2 * x - 15);  // 1, 3, ... from the middle
                bool hull = y >= 1 && y <= 11 && dx <= y + 1 && !(y > 7 && dx < 3);
                bool window = y >= 5 && y <= 6 && dx <= 1;
                const int flame[4] = {1, 3, 2, 4};  // rows of fire below the hull
                bool fire = y >= 12 && y < 12 + flame[frame] && dx <= 3;
                unsigned char v = (hull && !window) || fire ? 255 : 0;
                sheet.set(frame * 16 + x, y, v, v, v);
            }
    return sheet.save(path);
}

// An animated GIF, written here since stb_image_write has no GIF: a 4-colour
// palette, each frame's pixels as literal codes of 3 bits with a clear code
// after every two, so that the code size never grows. Index 0 is
// transparent.
bool writeGif(const std::string& path, int w, int h, const std::vector<std::vector<unsigned char>>& frames,
              const unsigned char palette[12])
{
    std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&gif](int v) {
        gif.push_back(static_cast<unsigned char>(v & 0xFF));
        gif.push_back(static_cast<unsigned char>(v >> 8));
    };
    put16(w);
    put16(h);
    gif.insert(gif.end(), {0x91, 0, 0});  // a global palette of 4 colours
    gif.insert(gif.end(), palette, palette + 12);
    const char* loop = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
    gif.insert(gif.end(), loop, loop + 19);
    for (const std::vector<unsigned char>& frame : frames) {
        gif.insert(gif.end(), {0x21, 0xF9, 4, 0x09, 12, 0, 0, 0});  // restore to background, 0.12 s, index 0 clear
        gif.push_back(0x2C);
        put16(0);
        put16(0);
        put16(w);
        put16(h);
        gif.push_back(0);
        gif.push_back(2);  // the LZW minimum code size
        std::vector<unsigned char> data;
        unsigned bits = 0, count = 0;
        auto code = [&](unsigned c) {
            bits |= c << count;
            count += 3;
            while (count >= 8) {
                data.push_back(static_cast<unsigned char>(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (std::size_t i = 0; i < frame.size(); ++i) {
            if (i % 2 == 0) code(4);  // clear
            code(frame[i]);
        }
        code(5);  // end
        if (count > 0) data.push_back(static_cast<unsigned char>(bits & 0xFF));
        for (std::size_t at = 0; at < data.size(); at += 255) {
            std::size_t n = std::min<std::size_t>(255, data.size() - at);
            gif.push_back(static_cast<unsigned char>(n));
            gif.insert(gif.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
        }
        gif.push_back(0);
    }
    gif.push_back(0x3B);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return fail("cannot write " + path);
    bool written = std::fwrite(gif.data(), 1, gif.size(), out) == gif.size();
    return (std::fclose(out) == 0 && written) || fail("cannot write " + path);
}

// An animated GIF: a coin of 12 x 12 turning in six frames, gold with a
// dark rim on a transparent background.
bool drawCoin(const std::string& path)
{
    const unsigned char palette[12] = {0, 0, 0, 250, 210, 60, 90, 50, 10, 0, 0, 0};
    std::vector<std::vector<unsigned char>> frames;
    for (double halfWidth : {5.5, 4.0, 2.0, 0.8, 2.0, 4.0}) {
        std::vector<unsigned char> frame(12 * 12, 0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                double dx = (x - 5.5) / halfWidth, dy = (y - 5.5) / 5.5;
                double r = dx * dx + dy * dy;
                if (r <= 1.0) frame[static_cast<std::size_t>(y) * 12 + x] = r > 0.55 || halfWidth < 1 ? 2 : 1;
            }
        frames.push_back(frame);
    }
    return writeGif(path, 12, 12, frames, palette);
}

// A sprite with transparency in many colours: an alien of 16 x 13, light
// green shades with dark eyes, its edge half transparent in places.
bool drawAlien(const std::string& path)
{
    Canvas alien(16, 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 16; ++x) {
            double dx = x - 7.5, dy = y - 6.0;
            bool head = dx * dx / 56.0 + dy * dy / 30.0 <= 1.0;
            bool antenna = (y <= 2 && (x == 4 || x == 11)) || (y == 0 && (x == 3 || x == 12));
            bool eye = y >= 5 && y <= 6 && (x == 5 || x == 6 || x == 9 || x == 10);
            bool leg = y >= 11 && (x == 3 || x == 6 || x == 9 || x == 12);
            unsigned char shade = static_cast<unsigned char>(160 + 7 * (12 - y));
            if (eye)
                alien.set(x, y, 10, 30, 10);
            else
                alien.set(x, y, static_cast<unsigned char>(shade * 3 / 4), 255, static_cast<unsigned char>(shade / 2));
            alien.setAlpha(x, y, head || antenna || leg ? 255 : (dx * dx / 64.0 + dy * dy / 36.0 <= 1.0 ? 60 : 0));
        }
    return alien.save(path);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawExamples EXAMPLES_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::vector<Glyph> glyphs;
    std::string error;
    if (!readGlyphPictures(dir + "/font/glyphs.txt", glyphs, error)) {
        fail(error);
        return 1;
    }
    if (!drawFont(glyphs, dir + "/font/font.png")) return 1;
    bool ok = drawArt(glyphs, dir + "/card/game.png", 0, "Game") &&
              drawArt(glyphs, dir + "/card/My First Demo.png", 1, "Demo") &&
              drawArt(glyphs, dir + "/card/a.b.png", 2, "a.b") &&
              drawArt(glyphs, dir + "/card/Adventures.In.The.Land.Of.Nowhere.png", 3, "Nowhere") &&
              drawWideScene(dir + "/art/Space Race.jpg") && drawTallScene(dir + "/art/Moon Lander.bmp") &&
              drawLogo(dir + "/art/Ghost Maze.png") && drawShipSheet(dir + "/sprites/Ship Sheet.png") &&
              drawCoin(dir + "/sprites/Coin.gif") && drawAlien(dir + "/sprites/Space Alien.png");
    return ok ? 0 : 1;
}
