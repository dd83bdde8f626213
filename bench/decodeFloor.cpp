// The floor under picfit: only decodes each picture named on the command
// line with stb_image (RGBA, as picfit asks for it) and frees it. Shares no
// code with the project.

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstdio>

int main(int argc, char** argv)
{
    long pixels = 0;
    for (int i = 1; i < argc; ++i) {
        int w, h, channels;
        unsigned char* rgba = stbi_load(argv[i], &w, &h, &channels, 4);
        if (rgba == nullptr) continue;
        pixels += static_cast<long>(w) * h;
        stbi_image_free(rgba);
    }
    std::printf("%ld pixels decoded\n", pixels);
    return 0;
}
