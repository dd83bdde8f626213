#include <stb_image.h>

#include <cstdio>

#include "pictureFile.h"

void pageBytes(const unsigned char* rgba, unsigned char* out)
{
    for (int page = 0; page < pictureSide / 8; ++page) {
        for (int column = 0; column < pictureSide; ++column) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const unsigned char* pixel = rgba + ((page * 8 + bit) * pictureSide + column) * 4;
                if (pixel[0] > 128) byte |= static_cast<unsigned char>(1u << bit);
            }
            *out++ = byte;
        }
    }
}

void convertPicture(const char* pngName, const char* shotName)
{
    int w = 0, h = 0, n = 0;
    unsigned char* image = stbi_load(pngName, &w, &h, &n, 4);
    if (image == nullptr) {
        std::printf("ERROR: Could not open file %s\n", pngName);
        return;
    }
    if (w != pictureSide) {
        std::printf("ERROR: %s - Unexpected image width %d\n", pngName, w);
    } else if (h != pictureSide) {
        std::printf("ERROR: %s - Unexpected image height %d\n", pngName, h);
    } else {
        unsigned char bytes[pictureBytes];
        pageBytes(image, bytes);
        if (std::FILE* picture = std::fopen(shotName, "wb")) {
            std::printf("Generating %s\n", shotName);
            std::fwrite(bytes, 1, sizeof bytes, picture);
            std::fclose(picture);
        } else {
            std::printf("ERROR: Unable to open output file %s\n", shotName);
        }
    }
    stbi_image_free(image);
}
