// Cuts a game's sheets into the pictures a game draws one at a time, for
// picfit's benchmark, written as OUT_DIR/PREFIX-NNNN.png:
// - without a size, each object of a tile sheet on a transparent ground (a
//   creature, a tree, an item): the box around each run of opaque pixels
//   that touch (diagonals too), 16 to 96 pixels a side;
// - with a size WxH, the frames of a strip, left to right, top to bottom,
//   each that shows something on its black ground (more than a fifth of it
//   lit, not all of it).
//
//   cutTiles SHEET OUT_DIR PREFIX [WxH]

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int written = 0;

bool write(const unsigned char* rgba, int stride, int left, int top, int w, int h, const std::string& path)
{
    std::vector<unsigned char> picture(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::copy(rgba + (static_cast<std::size_t>(top + y) * stride + left) * 4,
                  rgba + (static_cast<std::size_t>(top + y) * stride + left + w) * 4, &picture[static_cast<std::size_t>(y) * w * 4]);
    char name[32];
    std::snprintf(name, sizeof name, "-%04d.png", written++);
    return stbi_write_png((path + name).c_str(), w, h, 4, picture.data(), w * 4) != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: cutTiles SHEET OUT_DIR PREFIX [WxH]\n");
        return 2;
    }
    int w, h, channels;
    unsigned char* rgba = stbi_load(argv[1], &w, &h, &channels, 4);
    if (rgba == nullptr) return 1;
    const std::string out = std::string(argv[2]) + "/" + argv[3];
    auto at = [&](int x, int y) { return rgba + (static_cast<std::size_t>(y) * w + x) * 4; };
    if (argc == 5) {
        int fw = 0, fh = 0;
        if (std::sscanf(argv[4], "%dx%d", &fw, &fh) != 2 || fw <= 0 || fh <= 0) return 2;
        for (int top = 0; top + fh <= h; top += fh)
            for (int left = 0; left + fw <= w; left += fw) {
                int lit = 0;
                for (int y = top; y < top + fh; ++y)
                    for (int x = left; x < left + fw; ++x) {
                        const unsigned char* p = at(x, y);
                        lit += p[3] > 128 && std::max({p[0], p[1], p[2]}) > 24;
                    }
                if (lit * 5 >= fw * fh && lit < fw * fh && !write(rgba, w, left, top, fw, fh, out)) return 1;
            }
    } else {
        std::vector<std::uint8_t> seen(static_cast<std::size_t>(w) * h, 0);
        std::vector<int> stack;
        for (int y0 = 0; y0 < h; ++y0)
            for (int x0 = 0; x0 < w; ++x0) {
                if (seen[static_cast<std::size_t>(y0) * w + x0] || at(x0, y0)[3] <= 128) continue;
                int left = x0, right = x0, top = y0, bottom = y0, count = 0;
                stack.assign(1, y0 * w + x0);
                seen[static_cast<std::size_t>(y0) * w + x0] = 1;
                while (!stack.empty()) {
                    int p = stack.back(), x = p % w, y = p / w;
                    stack.pop_back();
                    ++count;
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                    for (int qy = std::max(0, y - 1); qy <= std::min(h - 1, y + 1); ++qy)
                        for (int qx = std::max(0, x - 1); qx <= std::min(w - 1, x + 1); ++qx)
                            if (!seen[static_cast<std::size_t>(qy) * w + qx] && at(qx, qy)[3] > 128) {
                                seen[static_cast<std::size_t>(qy) * w + qx] = 1;
                                stack.push_back(qy * w + qx);
                            }
                }
                int bw = right - left + 1, bh = bottom - top + 1;
                if (bw < 16 || bh < 16 || bw > 96 || bh > 96 || count * 5 < bw * bh) continue;
                if (!write(rgba, w, left, top, bw, bh, out)) return 1;
            }
    }
    stbi_image_free(rgba);
    std::printf("%d pictures\n", written);
    return 0;
}
