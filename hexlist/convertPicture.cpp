#include <stb_image.h>

#include <cstdio>

#include "imageFile.h"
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
    // A picture that is not 64 x 64 is refused by the size in its header,
    // before its pixels are decoded.
    ImageFile png;
    if (!openImage(pngName, png)) {
        std::printf("ERROR: Could not open file %s\n", pngName);
        return;
    }
    if (png.width != pictureSide || png.height != pictureSide) {
        if (png.width != pictureSide)
            std::printf("ERROR: %s - Unexpected image width %d\n", pngName, png.width);
        else
            std::printf("ERROR: %s - Unexpected image height %d\n", pngName, png.height);
        closeImage(png);
        return;
    }
    unsigned char* image = decodeImage(png);
    if (image == nullptr) {
        std::printf("ERROR: Could not open file %s\n", pngName);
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
