#include "imageFile.h"

#include <stb_image.h>

#include <cstdlib>

#include "decodeGuard.h"
#include "platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// Files up to this size are read into memory at once; a larger one is read
// as a stream, so that a huge file of the wrong size is still refused from
// its first bytes.
constexpr off_t wholeFileLimit = 16 * 1024 * 1024;

// The file as a stream on a copy of its bytes in memory, or nullptr where
// it cannot or should not be read whole (errno tells nothing then: the
// caller opens it the usual way).
std::FILE* openInMemory(const char* name, unsigned char*& bytes, std::size_t& size)
{
    bytes = nullptr;
    size = 0;
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    std::FILE* stream = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= wholeFileLimit) {
        std::size_t length = static_cast<std::size_t>(st.st_size), got = 0;
        bytes = static_cast<unsigned char*>(std::malloc(length));
        for (ssize_t n = 1; bytes != nullptr && got < length && n > 0; got += n > 0 ? static_cast<std::size_t>(n) : 0)
            n = read(fd, bytes + got, length - got);
        // A file that shrank meanwhile is taken as far as it was read.
        if (bytes != nullptr && got > 0) stream = fmemopen(bytes, got, "rb");
        if (stream == nullptr) {
            std::free(bytes);
            bytes = nullptr;
        } else {
            size = got;
        }
    }
    close(fd);
    return stream;
}
#endif

}  // namespace

bool openImage(const char* name, ImageFile& image)
{
    int channels;
    image.bytes = nullptr;
    image.size = 0;
#ifndef _WIN32
    image.file = openInMemory(name, image.bytes, image.size);
    if (image.file == nullptr) image.file = openFile(name, "rb");
#else
    image.file = openFile(name, "rb");
#endif
    if (image.file == nullptr) return false;
    // The header read puts the file back where it was, for the decode. A
    // file in memory is checked and measured in place.
    int png = image.bytes != nullptr && image.size <= 0x7FFFFFFF ? pngDecoderCanTake(image.bytes, image.size) : -1;
    if (png >= 0) {
        if (png == 1 && stbi_info_from_memory(image.bytes, static_cast<int>(image.size), &image.width, &image.height, &channels))
            return true;
    } else if (decoderCanTake(image.file) && stbi_info_from_file(image.file, &image.width, &image.height, &channels)) {
        return true;
    }
    closeImage(image);
    return false;
}

unsigned char* decodeImage(ImageFile& image)
{
    int w, h, channels;
    unsigned char* pixels = nullptr;
    // In memory the decoder reads the bytes themselves, not through the
    // stream a few at a time.
    long at = image.bytes != nullptr ? std::ftell(image.file) : -1;
    if (at >= 0 && static_cast<std::size_t>(at) <= image.size && image.size - at <= 0x7FFFFFFF)
        pixels = stbi_load_from_memory(image.bytes + at, static_cast<int>(image.size - at), &w, &h, &channels, 4);
    else
        pixels = stbi_load_from_file(image.file, &w, &h, &channels, 4);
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
    std::free(image.bytes);
    image.bytes = nullptr;
    image.size = 0;
}
