// The floor under glyphgen: decoding font.png with stb_image, nothing else.

#include <stb_image.h>

#include <cstdio>

int main()
{
    int w, h, n;
    unsigned char* strip = stbi_load("font.png", &w, &h, &n, 4);
    if (strip == nullptr) return 1;
    std::printf("%d x %d\n", w, h);
    stbi_image_free(strip);
    return 0;
}
