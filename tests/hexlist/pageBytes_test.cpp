// The page-byte layout of a picture file and the red > 128 test.

#include <gtest/gtest.h>

#include <vector>

#include "pictureFile.h"

namespace {

struct Pixel {
    int x, y;
    unsigned char r, g, b, a;
};

std::vector<unsigned char> picture(std::initializer_list<Pixel> pixels, unsigned char background = 0)
{
    std::vector<unsigned char> rgba(64 * 64 * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = background;
        rgba[i + 3] = 255;
    }
    for (const Pixel& p : pixels) {
        unsigned char* at = &rgba[(p.y * 64 + p.x) * 4];
        at[0] = p.r;
        at[1] = p.g;
        at[2] = p.b;
        at[3] = p.a;
    }
    return rgba;
}

}  // namespace

TEST(PageBytes, LitPixelsLandInTheirPageByte)
{
    struct Row {
        const char* what;
        std::vector<unsigned char> rgba;
        int index;           // the one byte expected non-zero, or -1
        unsigned char value;
    } rows[] = {
        {"column 0, row 0", picture({{0, 0, 255, 0, 0, 255}}), 0, 0x01},
        {"column 63, row 63", picture({{63, 63, 255, 0, 0, 255}}), 511, 0x80},
        {"column 5, row 10", picture({{5, 10, 255, 0, 0, 255}}), 69, 0x04},
        {"red 129 is lit", picture({{1, 7, 129, 0, 0, 255}}), 1, 0x80},
        {"red 128 is unlit", picture({{1, 7, 128, 0, 0, 255}}), -1, 0},
        {"alpha plays no part", picture({{2, 3, 255, 0, 0, 0}}), 2, 0x08},
        {"green and blue play no part", picture({{2, 3, 0, 255, 0, 255}, {4, 4, 0, 0, 255, 255}}), -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        unsigned char out[pictureBytes];
        pageBytes(r.rgba.data(), out);
        for (int i = 0; i < pictureBytes; ++i) ASSERT_EQ(out[i], i == r.index ? r.value : 0) << "byte " << i;
    }
}

TEST(PageBytes, AllLitAndAllDark)
{
    unsigned char out[pictureBytes];
    pageBytes(picture({}, 255).data(), out);
    for (unsigned char b : out) ASSERT_EQ(b, 0xFF);
    pageBytes(picture({}, 0).data(), out);
    for (unsigned char b : out) ASSERT_EQ(b, 0x00);
}
