#include <stb_image.h>

#include <cstdio>

#include "decodeGuard.h"
#include "outputFile.h"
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
    // The size comes from the file's header, so a picture that is not
    // 64 x 64 is refused before its pixels are decoded. One open serves
    // both: the header read puts the file back where it was.
    int w = 0, h = 0, n = 0;
    std::FILE* png = std::fopen(pngName, "rb");
    if (png == nullptr || !decoderCanTake(png) || !stbi_info_from_file(png, &w, &h, &n)) {
        std::printf("ERROR: Could not open file %s\n", pngName);
        if (png != nullptr) std::fclose(png);
        return;
    }
    unsigned char* image = nullptr;
    if (w != pictureSide) {
        std::printf("ERROR: %s - Unexpected image width %d\n", pngName, w);
    } else if (h != pictureSide) {
        std::printf("ERROR: %s - Unexpected image height %d\n", pngName, h);
    } else {
        image = stbi_load_from_file(png, &w, &h, &n, 4);
        if (image == nullptr || w != pictureSide || h != pictureSide)
            std::printf("ERROR: Could not open file %s\n", pngName);
    }
    std::fclose(png);
    if (image == nullptr || w != pictureSide || h != pictureSide) {
        stbi_image_free(image);
        return;
    }
    unsigned char bytes[pictureBytes];
    pageBytes(image, bytes);
    stbi_image_free(image);

    OutputFile picture;
    if (!beginOutput(picture, shotName)) {
        std::printf("ERROR: Unable to open output file %s\n", shotName);
        return;
    }
    std::printf("Generating %s\n", shotName);
    std::fwrite(bytes, 1, sizeof bytes, picture.stream);
    if (!finishOutput(picture)) std::printf("ERROR: Unable to write output file %s\n", shotName);
}
