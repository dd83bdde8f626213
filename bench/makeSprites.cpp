// Draws the sprites of spritegen's timing runs: N sprite pictures of 8 to
// 32 pixels on a side, in colours with soft transparent edges (so that they
// go through the tone method and get masks), and one sheet of 1,024 frames
// of 16 x 16 (512 x 512) of the same kind.
//
//   makeSprites DIR N

#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

unsigned seed = 2026;
int random(int n)
{
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 0x7FFF) % n;
}

// A blob with a highlight, in a colour of its own, drawn at (left, top).
void drawSprite(std::vector<unsigned char>& rgba, int stride, int left, int top, int w, int h)
{
    int r = 60 + random(196), g = 60 + random(196), b = 60 + random(196);
    double cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy, d = std::sqrt(dx * dx + dy * dy);
            unsigned char* p = &rgba[(static_cast<std::size_t>(top + y) * stride + left + x) * 4];
            double shade = 0.6 + 0.4 * std::cos(3 * dx + 2 * dy + random(3));
            p[0] = static_cast<unsigned char>(std::min(255.0, r * shade));
            p[1] = static_cast<unsigned char>(std::min(255.0, g * shade));
            p[2] = static_cast<unsigned char>(std::min(255.0, b * shade));
            p[3] = static_cast<unsigned char>(d < 0.8 ? 255 : d < 1.0 ? 255 * (1.0 - d) / 0.2 : 0);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: makeSprites DIR N\n");
        return 2;
    }
    std::string dir = argv[1];
    int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        int w = 8 + random(25), h = 8 + random(25);
        std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
        drawSprite(rgba, w, 0, 0, w, h);
        char name[64];
        std::snprintf(name, sizeof name, "/sprite%04d.png", i);
        if (!stbi_write_png((dir + name).c_str(), w, h, 4, rgba.data(), w * 4)) return 1;
    }
    std::vector<unsigned char> sheet(512 * 512 * 4);
    for (int cell = 0; cell < 1024; ++cell) drawSprite(sheet, 512, (cell % 32) * 16, (cell / 32) * 16, 16, 16);
    return stbi_write_png((dir + "/sheet.png").c_str(), 512, 512, 4, sheet.data(), 512 * 4) ? 0 : 1;
}
