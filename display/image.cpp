#include "image.h"

#include <stb_image_write.h>

#include <algorithm>

#include "outputFile.h"
#include "platform.h"

Image::Image(int w, int h, Color background) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3)
{
    fill(0, 0, w, h, background);
}

void Image::fill(int x, int y, int w, int h, Color color)
{
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(row) * width + col) * 3];
            p[0] = color.r;
            p[1] = color.g;
            p[2] = color.b;
        }
}

void Image::paste(const Image& other, int x, int y)
{
    for (int row = 0; row < other.height; ++row)
        for (int col = 0; col < other.width; ++col)
            fill(x + col, y + row, 1, 1, other.at(col, row));
}

Color Image::at(int x, int y) const
{
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

Image stack(const std::vector<Image>& parts, int gap, Color background)
{
    int width = 0, height = 0;
    for (const Image& part : parts) {
        width = std::max(width, part.width);
        height += part.height + (height > 0 ? gap : 0);
    }
    Image all(width, height, background);
    int y = 0;
    for (const Image& part : parts) {
        all.paste(part, 0, y);
        y += part.height + gap;
    }
    return all;
}

namespace {

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// The CRC of PNG chunks (ISO 3309, as zlib's crc32).
std::uint32_t chunkCrc(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

constexpr std::size_t signatureAndHeader = 8 + 25;  // the PNG signature and the IHDR chunk

std::string softwareChunkData(const std::string& software) { return std::string("Software") + '\0' + software; }

// A tEXt chunk "Software" inserted after the header chunk.
void addSoftwareChunk(std::vector<std::uint8_t>& png, const std::string& software)
{
    std::string data = softwareChunkData(software);
    std::vector<std::uint8_t> chunk;
    auto put32 = [&chunk](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    put32(static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), {'t', 'E', 'X', 't'});
    chunk.insert(chunk.end(), data.begin(), data.end());
    put32(chunkCrc(chunk.data() + 4, chunk.size() - 4));
    png.insert(png.begin() + signatureAndHeader, chunk.begin(), chunk.end());
}

// Encodes pixels of `channels` bytes as a PNG and writes it safely.
bool encodePng(const unsigned char* pixels, int w, int h, int channels, const std::string& path,
               const std::string& software = "")
{
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(appendBytes, &png, w, h, channels, pixels, w * channels)) return false;
    if (!software.empty()) addSoftwareChunk(png, software);
    OutputFile file;
    if (!beginOutput(file, path.c_str())) return false;
    std::fwrite(png.data(), 1, png.size(), file.stream);
    return finishOutput(file);
}

}  // namespace

bool writePng(const Image& image, const std::string& path, const std::string& software)
{
    return encodePng(image.rgb.data(), image.width, image.height, 3, path, software);
}

bool madeBy(const std::string& path, const std::string& software)
{
    std::FILE* in = openFile(path.c_str(), "rb");
    if (in == nullptr) return false;
    std::string data = softwareChunkData(software);
    std::string start(signatureAndHeader + 8 + data.size(), '\0');
    std::size_t got = std::fread(&start[0], 1, start.size(), in);
    std::fclose(in);
    return got == start.size() && start.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
           start.compare(signatureAndHeader + 4, 4 + data.size(), "tEXt" + data) == 0;
}

bool writeGreyPng(const unsigned char* grey, int w, int h, const std::string& path)
{
    return encodePng(grey, w, h, 1, path);
}
