// picfit's automatic framing, by equivalence: a margin added or a blow-up
// changes no byte of the cover, two-tone art that fits comes out exact,
// pictures without the traits auto looks for get contain's cover, and the
// region auto prints, given as a crop, gives the same cover. On art drawn
// here and on pictures nobody on the project drew (kobodeluxe-data).

#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "makeCover.h"
#include "../device/games/pictures.h"
#include "../device/games/titlePictures.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    Picture() = default;
    Picture(int width, int height, const std::function<std::array<unsigned char, 4>(int, int)>& pixel)
        : w(width), h(height), rgba(static_cast<std::size_t>(width) * height * 4)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto p = pixel(x, y);
                std::copy(p.begin(), p.end(), rgba.begin() + (static_cast<std::size_t>(y) * w + x) * 4);
            }
    }
    std::array<unsigned char, 4> at(int x, int y) const
    {
        const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

using Colour = std::array<unsigned char, 4>;
const Colour black{0, 0, 0, 255}, white{255, 255, 255, 255}, grey{128, 128, 128, 255}, clear{0, 0, 0, 0};
const Colour navy{20, 30, 120, 255}, yellow{250, 220, 40, 255};

// A title screen of the display's own: 128 x 64, two tones, a logo of thick
// blocky letters, a line of small print one pixel thin, a sprite.
Picture titleScreen(Colour ground, Colour ink)
{
    return Picture(128, 64, [=](int x, int y) {
        bool lit = false;
        if (y >= 8 && y < 28 && x >= 10 && x < 118) {
            const int letter = (x - 10) % 18, row = y - 8;  // 6 letters of 14 columns, 4 apart
            lit = letter < 14 && (letter < 4 || row < 4 || row >= 16 || (letter >= 10 && (x / 18) % 2 == 0));
        }
        if (y >= 44 && y < 49 && x >= 20 && x < 100) lit = ((x * 7 + y * 3) % 5 < 2) && (x % 6 != 5);  // small print
        if (x >= 100 && x < 112 && y >= 30 && y < 40) lit = (x + y) % 3 != 0;                               // a sprite
        return lit ? ink : ground;
    });
}

// A banner, 448 x 128, two tones: letters of strokes 2 pixels thin, 40
// high, and a sprite.
Picture banner()
{
    return Picture(448, 128, [](int x, int y) {
        const int letter = (x - 60) % 40, row = y - 44;
        bool lit = x >= 60 && x < 432 && row >= 0 && row < 40 && letter < 30 &&
                   (letter < 2 || letter >= 28 || row < 2 || row >= 38);
        if (x >= 8 && x < 48 && y >= 30 && y < 90) lit = (x * 3 + y) % 11 < 6;
        return lit ? white : black;
    });
}

// Pixel art in many colours, 40 x 30.
Picture colourArt()
{
    return Picture(40, 30, [](int x, int y) {
        return Colour{static_cast<unsigned char>(x * 6), static_cast<unsigned char>(y * 8),
                      static_cast<unsigned char>((x * y) % 200 + 40), 255};
    });
}

// Like a photo: smooth light with grain, every pixel its own colour.
Picture photo(int w, int h)
{
    return Picture(w, h, [](int x, int y) {
        const int grain = (x * 131 + y * 71) % 13;
        return Colour{static_cast<unsigned char>(60 + x + grain), static_cast<unsigned char>(40 + y * 2 + grain),
                      static_cast<unsigned char>(90 + (x + y) % 50), 255};
    });
}

Picture withMargin(const Picture& art, int left, int top, int right, int bottom, Colour colour)
{
    return Picture(art.w + left + right, art.h + top + bottom, [&](int x, int y) {
        const int ax = x - left, ay = y - top;
        return ax >= 0 && ay >= 0 && ax < art.w && ay < art.h ? art.at(ax, ay) : colour;
    });
}

Picture blownUp(const Picture& art, int k)
{
    return Picture(art.w * k, art.h * k, [&](int x, int y) { return art.at(x / k, y / k); });
}

std::vector<std::uint8_t> cover(const Picture& picture, FitMode fit, PictureRegion* framed = nullptr,
                                const PictureRegion* crop = nullptr)
{
    CoverOptions options;
    options.fit = fit;
    if (crop != nullptr) options.picture.cropTo(crop->x, crop->y, crop->width, crop->height);
    DisplayPixels lit;
    makeCover(picture.rgba.data(), picture.w, picture.h, options, lit, framed);
    return std::vector<std::uint8_t>(lit, lit + displaySide * displaySide);
}

// Pictures of Debian's kobodeluxe-data, where the machine has them.
Picture realPicture(const std::string& name)
{
    Picture picture;
    const std::string path = "/usr/share/kobo-deluxe/gfx/" + name;
    int n = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &picture.w, &picture.h, &n, 4);
    if (pixels == nullptr) return picture;
    picture.rgba.assign(pixels, pixels + static_cast<std::size_t>(picture.w) * picture.h * 4);
    stbi_image_free(pixels);
    return picture;
}

struct Named {
    std::string name;
    Picture picture;
};

// The art every equivalence is tried on: ours, and the real pictures found.
std::vector<Named> artToTry()
{
    std::vector<Named> art = {
        {"title screen, white on black", titleScreen(black, white)},
        {"title screen, navy and yellow", titleScreen(yellow, navy)},
        {"two-tone banner", banner()},
        {"colour pixel art", colourArt()},
        {"photo", photo(90, 70)},
    };
    // A banner of a game (500x189), a logo of few colours (830x244), a
    // lettering strip (278x14) and a screen of many colours (640x480).
    for (const char* name : {"loading3.png", "logomask3.png", "deluxe.png", "screen2.png"}) {
        Picture real = realPicture(name);
        if (!real.rgba.empty()) art.push_back({name, real});
    }
    return art;
}

}  // namespace

TEST(AutoFrame, AMarginAddedChangesNoByte)
{
    for (const Named& art : artToTry()) {
        const std::vector<std::uint8_t> bare = cover(art.picture, FitMode::autoFrame);
        struct Margin {
            const char* what;
            int left, top, right, bottom;
            Colour colour;
        } margins[] = {
            {"letterbox bars", 0, 16, 0, 16, black},
            {"a grey frame", 5, 5, 5, 5, grey},
            {"a wide grey ground, uneven", 30, 12, 7, 21, grey},
            {"transparent all round", 9, 4, 9, 4, clear},
        };
        for (const Margin& m : margins) {
            SCOPED_TRACE(art.name + ", " + m.what);
            EXPECT_EQ(cover(withMargin(art.picture, m.left, m.top, m.right, m.bottom, m.colour), FitMode::autoFrame), bare);
        }
        // A frame around a ground around the art: both cut away.
        SCOPED_TRACE(art.name + ", a frame around a ground");
        EXPECT_EQ(cover(withMargin(withMargin(art.picture, 6, 6, 6, 6, Colour{1, 2, 3, 255}), 3, 3, 3, 3, grey),
                        FitMode::autoFrame),
                  bare);
    }
}

// A plain margin of the picture's own corner colour, added all round: it
// only thickens the outermost margin, and changes no byte either.
TEST(AutoFrame, AMarginOfItsOwnCornerColourChangesNoByte)
{
    for (const Named& art : artToTry()) {
        SCOPED_TRACE(art.name);
        const Colour corner = art.picture.at(0, 0);
        EXPECT_EQ(cover(withMargin(art.picture, 11, 7, 11, 7, corner), FitMode::autoFrame), cover(art.picture, FitMode::autoFrame));
    }
}

TEST(AutoFrame, ABlowUpGivesTheCoverOfTheArtItself)
{
    for (const Named& art : artToTry()) {
        if (art.picture.w * art.picture.h > 200000) continue;  // keeps the blow-ups small
        // Art of many colours that fits is fitted as it comes, its pixels
        // kept sharp where the blow-up shrinks by whole factors.
        if (art.name == "colour pixel art") continue;
        const std::vector<std::uint8_t> itself = cover(art.picture, FitMode::autoFrame);
        for (int k : {2, 3, 4}) {
            SCOPED_TRACE(art.name + ", " + std::to_string(k) + "x");
            EXPECT_EQ(cover(blownUp(art.picture, k), FitMode::autoFrame), itself);
        }
        SCOPED_TRACE(art.name + ", 2x in a frame");
        EXPECT_EQ(cover(withMargin(blownUp(art.picture, 2), 7, 5, 7, 5, grey), FitMode::autoFrame), itself);
    }
}

TEST(AutoFrame, TwoToneArtThatFitsIsCopiedPixelForPixel)
{
    // 50 x 30 of navy ground and yellow ink (the lighter, so lit), and the
    // same on a yellow ground (then the ground is lit), each also 3x blown
    // up in a grey frame.
    const Picture onNavy(50, 30, [](int x, int y) { return (x * x + y * 3) % 7 < 3 ? yellow : navy; });
    const Picture onYellow(50, 30, [](int x, int y) { return y % 4 == 1 || x == 0 ? navy : yellow; });
    for (const Picture* art : {&onNavy, &onYellow}) {
        const bool groundLit = art == &onYellow;
        for (const Picture& picture : {*art, withMargin(blownUp(*art, 3), 4, 4, 4, 4, grey)}) {
            SCOPED_TRACE(std::string(groundLit ? "on yellow " : "on navy ") + std::to_string(picture.w));
            const std::vector<std::uint8_t> lit = cover(picture, FitMode::autoFrame);
            for (int y = 0; y < displaySide; ++y)
                for (int x = 0; x < displaySide; ++x) {
                    const int ax = x - 7, ay = y - 17;  // centred: (64 - 50) / 2, (64 - 30) / 2
                    const bool inside = ax >= 0 && ay >= 0 && ax < 50 && ay < 30;
                    const bool expected = inside ? art->at(ax, ay) == yellow : groundLit;
                    ASSERT_EQ(lit[y * displaySide + x] != 0, expected) << x << "," << y;
                }
        }
    }
}

TEST(AutoFrame, PicturesWithoutTheTraitsGetContainsCover)
{
    std::vector<Named> pictures = {
        {"photo", photo(90, 70)},
        {"small photo", photo(40, 30)},
        // An icon on transparency that reaches every edge: no margin.
        {"icon on transparency", Picture(48, 48,
                                         [](int x, int y) {
                                             const int dx = x - 24, dy = y - 24;
                                             const int d = dx * dx + dy * dy;
                                             return d < 580 ? Colour{static_cast<unsigned char>(200 - d / 4), 90,
                                                                     static_cast<unsigned char>(x * 5), 255}
                                                            : clear;
                                         })},
        {"colour pixel art", colourArt()},
    };
    for (const char* name : {"screen2.png", "bolt.png", "focusfx.png"}) {
        Picture real = realPicture(name);
        if (!real.rgba.empty()) pictures.push_back({name, real});
    }
    for (const Named& p : pictures) {
        SCOPED_TRACE(p.name);
        PictureRegion framed;
        EXPECT_EQ(cover(p.picture, FitMode::autoFrame, &framed), cover(p.picture, FitMode::contain));
    }
    // A cover already: kept as it is.
    const Picture made(64, 64, [](int x, int y) { return (x / 8 + y / 4) % 3 == 0 ? white : black; });
    const std::vector<std::uint8_t> lit = cover(made, FitMode::autoFrame);
    for (int i = 0; i < displaySide * displaySide; ++i)
        ASSERT_EQ(lit[i] != 0, made.at(i % displaySide, i / displaySide) == white) << i;
}

TEST(AutoFrame, TheRegionPrintedGivesTheSameCoverAsACrop)
{
    for (const Named& art : artToTry()) {
        for (const Picture& picture : {art.picture, withMargin(blownUp(art.picture, 2), 9, 3, 1, 6, grey)}) {
            if (picture.w * picture.h > 800000) continue;
            SCOPED_TRACE(art.name + " " + std::to_string(picture.w) + "x" + std::to_string(picture.h));
            PictureRegion framed;
            const std::vector<std::uint8_t> automatic = cover(picture, FitMode::autoFrame, &framed);
            ASSERT_GT(framed.width, 0);
            EXPECT_LE(framed.x + framed.width, picture.w);
            EXPECT_LE(framed.y + framed.height, picture.h);
            EXPECT_EQ(cover(picture, FitMode::autoFrame, nullptr, &framed), automatic);
        }
    }
}

TEST(AutoFrame, TitleScreensAreShownWholeAndStrokesStayStrokes)
{
    // Halved, the logo's strokes (4 wide, 4 apart) are 2 wide and 2 apart:
    // the whole is taken, every stroke a solid run, no dither.
    PictureRegion framed;
    const std::vector<std::uint8_t> lit = cover(titleScreen(black, white), FitMode::autoFrame, &framed);
    EXPECT_GE(framed.width, 100);  // the whole, less the margin
    // The logo's first letter: its left bar, 4 art pixels, is 2 display
    // pixels, lit over all of its 10 display rows.
    const int left = (displaySide - (framed.width + 1) / 2) / 2 + (10 - framed.x) / 2;
    const int top = (displaySide - (framed.height + 1) / 2) / 2 + (8 - framed.y) / 2;
    for (int y = top; y < top + 10; ++y) {
        EXPECT_TRUE(lit[y * displaySide + left] && lit[y * displaySide + left + 1]) << y;
        EXPECT_FALSE(lit[y * displaySide + left - 1]) << y;
    }
}

TEST(AutoFrame, ABannerWhoseLetteringVanishesWholeIsShownInPartLarger)
{
    // At a seventh (448 / 64) the letters' 2-pixel strokes vanish; a part at
    // half or a third of its size keeps them.
    PictureRegion framed;
    cover(banner(), FitMode::autoFrame, &framed);
    EXPECT_LT(framed.width, 400);
    EXPECT_LE(framed.width, 64 * 3);
}

// Lettering two pixels a stroke, drawn from an odd column or row, halved:
// each letter stays a letter, apart from the next, whether the screen's art
// reaches across the whole screen or sits in a margin; the margin changes
// no byte.
TEST(AutoFrame, LetteringHalvedKeepsItsStrokesApart)
{
    // Eight letters O 10 x 14, strokes 2 wide, 2 apart, from (7, 25).
    auto letters = [](int x, int y) {
        if (x < 7 || x >= 7 + 8 * 12 || y < 25 || y >= 39) return false;
        const int cx = (x - 7) % 12, cy = y - 25;
        return cx < 10 && (cx < 2 || cx >= 8 || cy < 2 || cy >= 12);
    };
    for (const bool acrossTheScreen : {false, true}) {
        SCOPED_TRACE(acrossTheScreen ? "a line across the whole screen" : "in a margin");
        const Picture screen(128, 64, [&](int x, int y) {
            return letters(x, y) || (acrossTheScreen && y == 60) ? white : black;
        });
        const std::vector<std::uint8_t> lit = cover(screen, FitMode::autoFrame);
        // The letters: eight pieces of ink (through sides and corners), the
        // line aside.
        std::vector<int> piece(lit.size(), 0);
        int pieces = 0;
        for (int start = 0; start < displaySide * displaySide; ++start) {
            if (!lit[start] || piece[start]) continue;
            std::vector<int> stack{start};
            piece[start] = 1;
            int left = displaySide, right = 0;
            while (!stack.empty()) {
                const int at = stack.back(), x = at % displaySide, y = at / displaySide;
                stack.pop_back();
                left = std::min(left, x);
                right = std::max(right, x);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= displaySide || ny >= displaySide) continue;
                        const int next = ny * displaySide + nx;
                        if (lit[next] && !piece[next]) {
                            piece[next] = 1;
                            stack.push_back(next);
                        }
                    }
            }
            pieces += right - left < 20;
        }
        EXPECT_EQ(pieces, 8);
        EXPECT_EQ(cover(withMargin(screen, 6, 3, 6, 3, black), FitMode::autoFrame), lit);
    }
}

namespace {

// Title screens as games draw them, 128 x 64: the lit pixels of each.
bool boldTitle(int x, int y)  // one line of bold capitals, 97 x 13: most of its box is ink
{
    if (x < 15 || x >= 112 || y < 25 || y >= 38) return false;
    const int letter = (x - 15) % 12, row = y - 25;
    return letter < 11 && !(letter >= 4 && letter < 7 && row >= 4 && row < 9 && (x / 12) % 2 == 0);
}
bool bandedTitle(int x, int y)  // bands of ink across the art's top and bottom, lettering between
{
    if (x < 34 || x >= 94 || y < 12 || y >= 52) return false;
    if (y < 17 || y >= 47) return true;
    return y >= 24 && y < 40 && x >= 38 && x < 90 && ((x - 38) % 9 < 6) && ((x + y) % 5 != 0);
}
bool boxedTitle(int x, int y)  // a band across the top, a box on the bottom edge, not a ring
{
    if (x < 30 || x >= 90 || y < 8 || y >= 56) return false;
    if (y < 14) return true;
    if (y >= 44) return x >= 46 && x < 74 && (y == 44 || y == 55 || x == 46 || x == 73 || (y > 47 && y < 52 && x > 50 && x < 70 && x % 4 != 0));
    return y >= 20 && y < 36 && (x - 30) % 10 < 7 && (y - 20) % 8 < 6;
}
bool logoScreen(int x, int y) { return logoPixel(x - 40, y - 23); }

// The inked box of a screen: x, y, width, height.
std::array<int, 4> inkBox(const std::function<bool(int, int)>& lit)
{
    int left = 128, top = 64, right = 0, bottom = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            if (lit(x, y)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    return {left, top, right - left, bottom - top};
}

}  // namespace

TEST(AutoFrame, TwoToneScreensKeepTheirGroundAroundTheirArt)
{
    // Each screen on a dark ground and inverted. Art that fits the display
    // comes out pixel for pixel, its bands and box edges kept, centred on
    // the screen's ground; larger art has that ground above and below.
    struct Screen {
        std::string name;
        std::function<bool(int, int)> lit;
    };
    std::vector<Screen> screens = {
        {"bold one-line title", boldTitle},     {"bands at the art's edges", bandedTitle},
        {"a band and a box at its edges", boxedTitle}, {"start-up logo", logoScreen},
        {"a title in a frame", titlePixel},     {"a box of bands", pagedPixel},
        {"rings and dots", countedPixel},       {"the title games' splash", splashPixel},
    };
    // The title games' screens, but the one of noise: the first, and the
    // bouncing logo once it is clear of the screen's edges.
    for (int game = titleBlink; game <= splashOnB; ++game)
        if (game != titleNoise)
            screens.push_back({"title game " + std::to_string(game), [game](int x, int y) {
                                   return titleGamePixel(static_cast<TitleGame>(game), game == titleBounce ? 20 : 0, x, y);
                               }});
    for (const auto& screen : screens)
        for (const bool inverted : {false, true}) {
            SCOPED_TRACE(screen.name + (inverted ? ", inverted" : ""));
            const Colour ground = inverted ? white : black, ink = inverted ? black : white;
            const Picture picture(128, 64, [&](int x, int y) { return screen.lit(x, y) ? ink : ground; });
            const std::vector<std::uint8_t> lit = cover(picture, FitMode::autoFrame);
            // Drawn in a frame of one line of its ink along the screen's
            // edges (a window's border), the art keeps the screen's ground;
            // and a margin of the frame's colour added around changes no
            // byte.
            const Picture framed(128, 64, [&](int x, int y) {
                return x == 0 || y == 0 || x == 127 || y == 63 || screen.lit(x, y) ? ink : ground;
            });
            const std::vector<std::uint8_t> inFrame = cover(framed, FitMode::autoFrame);
            EXPECT_EQ(inFrame[0] != 0, inverted);
            EXPECT_EQ(inFrame[displaySide * displaySide - 1] != 0, inverted);
            EXPECT_EQ(cover(withMargin(framed, 10, 6, 10, 6, ink), FitMode::autoFrame), inFrame);
            const auto box = inkBox(screen.lit);
            if (box[2] <= displaySide && box[3] <= displaySide) {
                const int left = (displaySide - box[2]) / 2, top = (displaySide - box[3]) / 2;
                for (int y = 0; y < displaySide; ++y)
                    for (int x = 0; x < displaySide; ++x) {
                        const int ax = x - left + box[0], ay = y - top + box[1];
                        const bool inside = x >= left && y >= top && x < left + box[2] && y < top + box[3];
                        ASSERT_EQ(lit[y * displaySide + x] != 0, (inside && screen.lit(ax, ay)) != inverted) << x << "," << y;
                    }
            } else {
                for (int x = 0; x < displaySide; ++x) {
                    ASSERT_EQ(lit[x] != 0, inverted) << x;
                    ASSERT_EQ(lit[(displaySide - 1) * displaySide + x] != 0, inverted) << x;
                }
            }
        }
}
