// An image file opened for decoding, its size read from its header first,
// so that a caller refuses an image of the wrong size before a single pixel
// is decoded. Files the decoder cannot take safely are refused on opening
// (decodeGuard.h).
//
// Where the C library can open a stream on memory, a file of ordinary size
// is read whole with one read, and the checks, the header and the decoder
// move about in memory: a picture then costs the system an open, a status,
// a read and a close, not a seek for every look back.
#pragma once

#include <cstddef>
#include <cstdio>

struct ImageFile {
    std::FILE* file;
    int width;
    int height;
    unsigned char* bytes;  // the file's bytes, where it is read from memory
    std::size_t size;      // how many of them
};

// The largest picture our programs decode: 16384 on a side and 64
// megapixels, about 512 MB with the copies they work on.
constexpr long long largestPictureSide = 16384;
constexpr long long largestPicturePixels = 64LL * 1024 * 1024;
inline bool decodableSize(long long width, long long height)
{
    return width <= largestPictureSide && height <= largestPictureSide && width * height <= largestPicturePixels;
}

// False, with nothing left open, when `name` cannot be opened, is no image
// the decoder reads, or is one it cannot take safely.
bool openImage(const char* name, ImageFile& image);

// Decodes the pixels as RGBA (4 bytes a pixel, rows top to bottom) and
// closes the file. nullptr when the data is broken or does not have the
// header's size. Free the pixels with stbi_image_free.
unsigned char* decodeImage(ImageFile& image);

// Closes an image that is not to be decoded.
void closeImage(ImageFile& image);
