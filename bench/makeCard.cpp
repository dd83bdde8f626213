// Draws a card folder for the timing runs: N games, each a .hex file in
// CARD and its 64 x 64 artwork in WORK, named "Game 00042" (names of more
// than 15 characters would all share one picture file where the file
// system keeps no short names), of the kind real covers have
// (gradients, shapes, a dithered photo-like area, a caption bar), so the
// PNGs compress and decode like real ones.
//
//   makeCard CARD WORK N

#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: makeCard CARD WORK N\n");
        return 2;
    }
    std::string card = argv[1], work = argv[2];
    int count = std::atoi(argv[3]);
    unsigned seed = 12345;
    auto random = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::vector<unsigned char> rgba(64 * 64 * 4);
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Game %05d", i);
        std::FILE* hex = std::fopen((card + "/" + name + ".hex").c_str(), "wb");
        if (!hex) return 1;
        std::fputs(":10000000000000000000000000000000000000F0\r\n:00000001FF\r\n", hex);
        std::fclose(hex);

        double cx = 16 + random() % 32, cy = 16 + random() % 32, radius = 8 + random() % 16;
        int hue = random() % 256;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                unsigned char* p = &rgba[(y * 64 + x) * 4];
                double d = std::hypot(x - cx, y - cy);
                int shade = (x * 3 + y * 2 + hue) % 256;
                if (d < radius) shade = 255 - static_cast<int>(d * 6);
                if (y > 52) shade = (x / 6 + i) % 2 ? 230 : 20;
                if (x > 40 && y < 20) shade = (random() % 256 + shade) / 2;  // noisy corner
                p[0] = static_cast<unsigned char>(shade);
                p[1] = static_cast<unsigned char>((shade + hue) % 256);
                p[2] = static_cast<unsigned char>(255 - shade);
                p[3] = 255;
            }
        if (!stbi_write_png((work + "/" + name + ".png").c_str(), 64, 64, 4, rgba.data(), 64 * 4)) return 1;
    }
    return 0;
}
