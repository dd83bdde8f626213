#include "imageFile.h"

#include <stb_image.h>

#include "decodeGuard.h"

bool openImage(const char* name, ImageFile& image)
{
    int channels;
    image.file = std::fopen(name, "rb");
    if (image.file == nullptr) return false;
    // The header read puts the file back where it was, for the decode.
    if (decoderCanTake(image.file) && stbi_info_from_file(image.file, &image.width, &image.height, &channels))
        return true;
    closeImage(image);
    return false;
}

unsigned char* decodeImage(ImageFile& image)
{
    int w, h, channels;
    unsigned char* pixels = stbi_load_from_file(image.file, &w, &h, &channels, 4);
    closeImage(image);
    if (pixels != nullptr && (w != image.width || h != image.height)) {
        stbi_image_free(pixels);
        return nullptr;
    }
    return pixels;
}

void closeImage(ImageFile& image)
{
    if (image.file != nullptr) std::fclose(image.file);
    image.file = nullptr;
}
