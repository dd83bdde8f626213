// The one translation unit that compiles the stb_image decoder.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstring>

#include "gifFrames.h"

unsigned char* loadGifFrames(const unsigned char* data, int size, int* width, int* height, int* frames)
{
    stbi__context s;
    stbi__start_mem(&s, data, size);
    if (!stbi__gif_test(&s)) return nullptr;
    stbi__gif g;
    std::memset(&g, 0, sizeof g);
    stbi_uc* out = nullptr;
    std::size_t layers = 0, stride = 0;
    int comp = 0;
    for (;;) {
        // The frame before the last, which a "restore to previous" frame
        // puts back.
        stbi_uc* twoBack = layers >= 2 ? out + (layers - 2) * stride : nullptr;
        stbi_uc* frame = stbi__gif_load_next(&s, &g, &comp, 4, twoBack);
        if (frame == nullptr || frame == reinterpret_cast<stbi_uc*>(&s)) break;  // broken, or the end
        stride = static_cast<std::size_t>(g.w) * g.h * 4;
        auto* grown = static_cast<stbi_uc*>(STBI_REALLOC(out, (layers + 1) * stride));
        if (grown == nullptr) break;
        out = grown;
        std::memcpy(out + layers * stride, frame, stride);
        ++layers;
    }
    STBI_FREE(g.out);
    STBI_FREE(g.history);
    STBI_FREE(g.background);
    if (layers == 0) {
        STBI_FREE(out);
        return nullptr;
    }
    *width = g.w;
    *height = g.h;
    *frames = static_cast<int>(layers);
    return out;
}
