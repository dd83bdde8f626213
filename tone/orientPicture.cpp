/*
 * Walks the output pixels and works each one back to its place in the source region, so every
 * output pixel is written exactly once. The input must not lie in `out.rgba`, which is resized
 * before the input is read.
 */
#include "orientPicture.h"

#include <cstring>

void orientPicture(const unsigned char* rgba, int w, int h, const PictureOptions& options, RgbaPicture& out)
{
    // The region, in the source's pixels.
    const int left = options.cropped() ? options.cropX : 0, top = options.cropped() ? options.cropY : 0;
    const int regionW = options.cropped() ? options.cropWidth : w, regionH = options.cropped() ? options.cropHeight : h;
    const bool sideways = options.rotate == 90 || options.rotate == 270;
    out.width = sideways ? regionH : regionW;
    out.height = sideways ? regionW : regionH;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Mirrored last, so undone first; then the turn undone.
            int mx = options.flip == Flip::horizontal ? out.width - 1 - x : x;
            int my = options.flip == Flip::vertical ? out.height - 1 - y : y;
            int sx = mx, sy = my;
            // A region 3 wide and 2 high turned by 90 comes out 2 x 3: output (0,0) reads region
            // pixel (0,1), the bottom left corner, which a clockwise turn brings to the top left.
            if (options.rotate == 90) sx = my, sy = regionH - 1 - mx;
            else if (options.rotate == 180) sx = regionW - 1 - mx, sy = regionH - 1 - my;
            else if (options.rotate == 270) sx = regionW - 1 - my, sy = mx;
            std::memcpy(&out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4],
                        rgba + (static_cast<std::size_t>(top + sy) * w + left + sx) * 4, 4);
        }
}
