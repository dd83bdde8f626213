// Makes a font strip `times` times wider than a given one, by repeating
// it, for timing glyphgen on strips far wider than a real font.
//
//   widenStrip IN OUT TIMES

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    int w, h, n, times = std::atoi(argv[3]);
    unsigned char* strip = stbi_load(argv[1], &w, &h, &n, 4);
    if (strip == nullptr || times < 1) return 1;
    std::vector<unsigned char> wide(static_cast<std::size_t>(w) * times * h * 4);
    for (int y = 0; y < h; ++y)
        for (int t = 0; t < times; ++t)
            std::memcpy(&wide[(static_cast<std::size_t>(y) * w * times + static_cast<std::size_t>(t) * w) * 4],
                        strip + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(w) * 4);
    stbi_image_free(strip);
    return stbi_write_png(argv[2], w * times, h, 4, wide.data(), w * times * 4) ? 0 : 1;
}
