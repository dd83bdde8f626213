#include "spriteArt.h"

#include <stb_image.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "gifFrames.h"
#include "imageFile.h"
#include "orientPicture.h"
#include "platform.h"
#include "wholeFile.h"

namespace {

// The most pixels read from one file, all frames together (256 MB of RGBA).
constexpr long long maxPixels = 64LL * 1024 * 1024;
constexpr int maxFileSide = 16384;

// The number of frames a GIF holds, counted from its blocks without
// decoding them (the decoder would make room for every frame at the full
// size first); -1 when the blocks are broken.
long long gifFrameCount(const std::string& text)
{
    const unsigned char* gif = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 6 + 7;
    if (size < at) return -1;
    if (gif[10] & 0x80) at += 3u << ((gif[10] & 7) + 1);  // the global colour table
    auto skipSubBlocks = [&]() {
        while (at < size && gif[at] != 0) at += gif[at] + 1u;
        ++at;
        return at <= size;
    };
    long long frames = 0;
    while (at < size) {
        unsigned char block = gif[at++];
        if (block == 0x3B) break;  // the trailer
        if (block == 0x21) {       // an extension: its label, then sub-blocks
            ++at;
            if (!skipSubBlocks()) return -1;
        } else if (block == 0x2C) {  // an image: its descriptor, colours, code size, data
            if (at + 9 > size) return -1;
            unsigned char flags = gif[at + 8];
            at += 9;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            ++at;  // the LZW code size
            if (at > size || !skipSubBlocks()) return -1;
            ++frames;
        } else {
            return -1;
        }
    }
    return frames;
}

// The region of a picture that is cut: all of it, or that of --crop.
struct Region {
    int left, top, width, height;
};

// Cuts the region of `picture` (w pixels of RGBA a row) into cells,
// appending them to art.frames.
void cut(const unsigned char* picture, int w, const Region& region, int cellW, int cellH, SpriteArt& art)
{
    for (int top = region.top; top + cellH <= region.top + region.height; top += cellH)
        for (int left = region.left; left + cellW <= region.left + region.width; left += cellW) {
            std::vector<unsigned char> frame(static_cast<std::size_t>(cellW) * cellH * 4);
            for (int y = 0; y < cellH; ++y)
                std::memcpy(&frame[static_cast<std::size_t>(y) * cellW * 4],
                            picture + (static_cast<std::size_t>(top + y) * w + left) * 4, static_cast<std::size_t>(cellW) * 4);
            art.frames.push_back(std::move(frame));
        }
}

}  // namespace

bool readSpriteArt(const std::string& path, int cellWidth, int cellHeight, const PictureOptions& steps, SpriteArt& art,
                   std::string& error)
{
    art = SpriteArt();
    // The header first: a file the decoder cannot take safely, or a huge
    // one, is refused before any pixel is decoded.
    ImageFile file;
    if (!openImage(path.c_str(), file)) {
        std::FILE* probe = openFile(path.c_str(), "rb");
        error = probe == nullptr ? "cannot be read" : "not a picture the decoder reads";
        if (probe != nullptr) std::fclose(probe);
        return false;
    }
    int w = file.width, h = file.height;
    if (w < 1 || h < 1) {
        closeImage(file);
        error = "holds no pixels: " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    if (w > maxFileSide || h > maxFileSide || static_cast<long long>(w) * h > maxPixels) {
        closeImage(file);
        error = "too large: " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    if (std::string problem = cropProblem(steps, w, h); !problem.empty()) {
        closeImage(file);
        error = problem;
        return false;
    }
    const Region region = steps.cropped() ? Region{steps.cropX, steps.cropY, steps.cropWidth, steps.cropHeight}
                                          : Region{0, 0, w, h};
    // The region is what is cut into frames.
    const int rw = region.width, rh = region.height;
    int cellW = cellWidth > 0 ? cellWidth : rw, cellH = cellHeight > 0 ? cellHeight : rh;
    if (cellW > rw || cellH > rh || rw % cellW != 0 || rh % cellH != 0) {
        closeImage(file);
        std::string size = std::to_string(rw) + "x" + std::to_string(rh);
        std::string cells = std::to_string(cellW) + "x" + std::to_string(cellH);
        if (cellW > rw || cellH > rh)
            error = size + " is smaller than one " + cells + " frame";
        else if (rw % cellW != 0)
            error = size + " does not divide into " + cells + " frames: " + std::to_string(rw % cellW) +
                    " columns left over on the right";
        else
            error = size + " does not divide into " + cells + " frames: " + std::to_string(rh % cellH) +
                    " rows left over at the bottom";
        return false;
    }
    if (cellW > maxSpriteSide || cellH > maxSpriteSide) {  // turning swaps the sides, both bounded alike
        closeImage(file);
        error = "frames of " + std::to_string(cellW) + "x" + std::to_string(cellH) +
                " are larger than a sprite can be (255 on a side: its width and height are a byte each)";
        return false;
    }

    // The frames of each picture (an animated GIF's frames each give as many).
    const long long cells = static_cast<long long>(rw / cellW) * (rh / cellH);
    auto tooManyFrames = [&](long long pictures) {
        error = "cut into " + std::to_string(cellW) + "x" + std::to_string(cellH) + " frames gives " +
                std::to_string(cells * pictures) +
                ", more than a sprite can have (65535: the device numbers them in 16 bits)";
        return false;
    };
    if (cells > maxSpriteFrames) {
        closeImage(file);
        return tooManyFrames(1);
    }

    // An animated GIF: all its frames, one under the other.
    std::string bytes;
    bool gif = false;
    {
        unsigned char magic[4] = {};
        long at = std::ftell(file.file);
        gif = std::fread(magic, 1, 4, file.file) == 4 && std::memcmp(magic, "GIF8", 4) == 0;
        std::fseek(file.file, at, SEEK_SET);
    }
    if (gif) {
        // Read once: the bytes already in memory are taken as they are.
        bool held = file.bytes != nullptr && std::ftell(file.file) == 0;
        if (held) bytes.assign(reinterpret_cast<const char*>(file.bytes), file.size);
        closeImage(file);
        int gw = 0, gh = 0, count = 0;
        unsigned char* frames = nullptr;
        if (!held && !readWholeFile(path.c_str(), bytes)) {
            error = "cannot be read";
            return false;
        }
        long long declared = gifFrameCount(bytes);
        if (declared > 0 && static_cast<long long>(w) * h * declared > maxPixels) {
            error = "too large: " + std::to_string(declared) + " frames of " + std::to_string(w) + "x" + std::to_string(h);
            return false;
        }
        if (declared > 0 && bytes.size() < 0x7FFFFFFF)
            frames = loadGifFrames(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), &gw,
                                   &gh, &count);
        if (frames == nullptr || gw != w || gh != h || count < 1) {
            stbi_image_free(frames);
            error = "broken picture data";
            return false;
        }
        if (static_cast<long long>(w) * h * count > maxPixels) {
            stbi_image_free(frames);
            error = "too large: " + std::to_string(count) + " frames of " + std::to_string(w) + "x" + std::to_string(h);
            return false;
        }
        if (cells * count > maxSpriteFrames) {
            stbi_image_free(frames);
            return tooManyFrames(count);
        }
        for (int f = 0; f < count; ++f) cut(frames + static_cast<std::size_t>(f) * w * h * 4, w, region, cellW, cellH, art);
        stbi_image_free(frames);
    } else {
        unsigned char* rgba = decodeImage(file);
        if (rgba == nullptr) {
            error = "broken picture data";
            return false;
        }
        cut(rgba, w, region, cellW, cellH, art);
        stbi_image_free(rgba);
    }
    art.width = cellW;
    art.height = cellH;
    // Each frame turned and mirrored on its own.
    if (steps.rotate != 0 || steps.flip != Flip::none) {
        PictureOptions turn;
        turn.rotate = steps.rotate;
        turn.flip = steps.flip;
        RgbaPicture turned;
        for (std::vector<unsigned char>& frame : art.frames) {
            orientPicture(frame.data(), cellW, cellH, turn, turned);
            frame.swap(turned.rgba);
        }
        if (steps.rotate == 90 || steps.rotate == 270) std::swap(art.width, art.height);
    }
    return true;
}
