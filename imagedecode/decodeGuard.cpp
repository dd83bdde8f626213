#include "decodeGuard.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads as the decoder does: past the end of the file every byte is 0.
int next(std::FILE* file)
{
    int c = std::fgetc(file);
    return c == EOF ? 0 : c;
}

// Whether the file starts as the decoder recognises a JPEG: 0xFF, more
// 0xFF fill bytes, then the start-of-image marker 0xD8.
bool startsAsJpeg(std::FILE* file)
{
    if (next(file) != 0xFF) return false;
    int m;
    do {
        m = next(file);
    } while (m == 0xFF && !std::feof(file));
    return m == 0xD8;
}

// The next marker as the decoder finds it between segments: stray bytes
// skipped, then 0xFF and any fill bytes, then the marker; EOF at the end.
int nextMarker(std::FILE* file)
{
    for (;;) {
        int x = std::fgetc(file);
        if (x == EOF) return EOF;
        if (x != 0xFF) continue;
        do {
            x = std::fgetc(file);
        } while (x == 0xFF);
        return x;
    }
}

// A DHT segment of `length` bytes (after its length field) whose tables
// each hold at most 256 codes. The decoder reads it table by table: class
// and id, 16 counts, then that many symbol values.
bool huffmanTablesFit(std::FILE* file, long length)
{
    while (length > 0) {
        next(file);  // class and id
        long codes = 0;
        for (int i = 0; i < 16; ++i) codes += next(file);
        if (codes > 256) return false;
        for (long i = 0; i < codes; ++i) next(file);
        length -= 17 + codes;
        if (std::feof(file)) return true;
    }
    return true;
}

// Where the APPn and COM segments before the frame header lie (their data,
// from after the length to the end), which the decoder skips whole: walked
// from the start of the image as the decoder reads it, up to the frame
// header or the first segment that runs past the end of the file (a skip
// past the end is where the decoder's reading stops being foreseeable: a
// stream that cannot seek there goes on where it was).
std::vector<std::pair<long, long>> skippedSegments(std::FILE* file, long end)
{
    std::vector<std::pair<long, long>> segments;
    for (;;) {
        const int x = nextMarker(file);
        if (x == EOF || (x >= 0xC0 && x <= 0xCF && x != 0xC4 && x != 0xC8 && x != 0xCC) || x == 0xDA || x == 0xD9)
            return segments;  // the frame header, a scan or the end
        if (x == 0x01 || (x >= 0xD0 && x <= 0xD7)) continue;
        long length = next(file) << 8;
        length |= next(file);
        const long start = std::ftell(file), stop = start + length - 2;
        if (length < 2 || stop > end) return segments;
        if ((x >= 0xE0 && x <= 0xEF) || x == 0xFE) segments.emplace_back(start, stop);
        std::fseek(file, stop, SEEK_SET);
    }
}

// Every place where the decoder may meet a Huffman table segment: a 0xFF,
// fill bytes, then 0xC4, wherever it stands in the file (the decoder also
// finds markers after entropy-coded data and skips stray bytes between
// segments, so no narrower reading of the file would catch them all), but
// inside the segments the decoder is sure to skip whole: a camera's Exif
// block, with its thumbnail, may hold any bytes.
bool everyHuffmanTableFits(std::FILE* file, const std::vector<std::pair<long, long>>& skipped)
{
    bool afterFF = false;
    std::size_t zone = 0;
    long at = std::ftell(file);  // of the byte read next
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file), ++at) {
        if (zone < skipped.size() && at >= skipped[zone].first) {
            at = skipped[zone++].second;
            std::fseek(file, at, SEEK_SET);
            --at;  // the loop counts the seek as a byte read
            afterFF = false;
            continue;
        }
        if (c == 0xFF) {
            afterFF = true;
            continue;
        }
        if (afterFF && c == 0xC4) {
            long length = next(file) << 8;
            length |= next(file);
            if (!huffmanTablesFit(file, length - 2)) return false;
            std::clearerr(file);
            std::fseek(file, at + 1, SEEK_SET);
        }
        afterFF = false;
    }
    return true;
}

// Whether every scan of a JPEG uses only Huffman tables defined before it.
// The decoder does not check, and reads an undefined table's leftover
// memory as codes, and past the table's end. Walks the segments as the
// decoder does: markers after 0xFF fill bytes, stray bytes skipped, and
// after each scan's entropy-coded data the next 0xFF that is neither a
// stuffed 0 nor a restart marker.
bool scansUseDefinedTables(std::FILE* file)
{
    bool defined[2][4] = {};
    bool progressive = false;
    int pending = -1;
    for (;;) {
        int m = pending;
        pending = -1;
        if (m < 0) {
            m = nextMarker(file);
            if (m == EOF) return true;
        }
        if (m == 0xD9) return true;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
        long length = next(file) << 8;
        length |= next(file);
        length -= 2;
        if (m == 0xC4) {
            while (length > 0 && !std::feof(file)) {
                int q = next(file), tc = q >> 4, th = q & 15;
                if (tc > 1 || th > 3) return true;  // the decoder refuses the file
                long codes = 0;
                for (int i = 0; i < 16; ++i) codes += next(file);
                for (long i = 0; i < codes; ++i) next(file);
                defined[tc][th] = true;
                length -= 17 + codes;
            }
        } else if (m == 0xDA) {
            int components = next(file);
            if (components < 1 || components > 4) return true;  // refused by the decoder
            int tables[4][2] = {};
            for (int i = 0; i < components; ++i) {
                next(file);  // component id
                int q = next(file);
                tables[i][0] = q >> 4;
                tables[i][1] = q & 15;
            }
            int start = next(file);
            next(file);  // end of spectral selection
            int high = next(file) >> 4;
            for (int i = 0; i < components; ++i) {
                if (tables[i][0] > 3 || tables[i][1] > 3) return true;  // refused by the decoder
                bool usesDc = !progressive || (start == 0 && high == 0);
                bool usesAc = !progressive || start != 0;
                if ((usesDc && !defined[0][tables[i][0]]) || (usesAc && !defined[1][tables[i][1]])) return false;
            }
            // Never backwards: a length too short for what was read moves on.
            long rest = length - (1 + 2 * components + 3);
            if (rest > 0) std::fseek(file, rest, SEEK_CUR);
            for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
                if (c != 0xFF) continue;
                do {
                    c = std::fgetc(file);
                } while (c == 0xFF);
                if (c == EOF) return true;
                if (c != 0 && (c < 0xD0 || c > 0xD7)) {
                    pending = c;
                    break;
                }
            }
        } else {
            if (m >= 0xC0 && m <= 0xCF && m != 0xC8 && m != 0xCC) progressive = m == 0xC2;
            if (length > 0) std::fseek(file, length, SEEK_CUR);
        }
    }
}

// Whether the file starts with the PNG signature.
bool startsAsPng(std::FILE* file)
{
    for (unsigned char expected : pngSignature)
        if (std::fgetc(file) != expected) return false;
    return true;
}

// Whether every chunk, up to IEND, fits in the file: a length, a type, that
// many bytes of data and a checksum.
bool everyChunkFits(std::FILE* file)
{
    long at = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    long end = std::ftell(file);
    std::fseek(file, at, SEEK_SET);
    for (;;) {
        unsigned char header[8];
        if (std::fread(header, 1, sizeof header, file) != sizeof header) return true;  // the decoder stops there
        unsigned long length = (static_cast<unsigned long>(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) |
                               header[3];
        at += 8;
        if (length > static_cast<unsigned long>(end - at)) return false;
        if (header[4] == 'I' && header[5] == 'E' && header[6] == 'N' && header[7] == 'D') return true;
        at += static_cast<long>(length) + 4;
        std::fseek(file, at, SEEK_SET);
    }
}

// Whether a binary PNM's samples are 8 bits: its header is "P5" or "P6",
// then width, height and largest sample value, as whitespace-separated
// numbers with '#' comments between them.
bool pnmSamplesFit(std::FILE* file)
{
    int c = next(file);
    long long value = 0;
    for (int field = 0; field < 3; ++field) {
        for (;;) {
            while (!std::feof(file) && (c == ' ' || (c >= '\t' && c <= '\r'))) c = next(file);
            if (std::feof(file) || c != '#') break;
            while (!std::feof(file) && c != '\n' && c != '\r') c = next(file);
        }
        value = 0;
        while (!std::feof(file) && c >= '0' && c <= '9') {
            if (value < 1000000) value = value * 10 + (c - '0');
            c = next(file);
        }
    }
    return value <= 255;
}

}  // namespace

int pngDecoderCanTake(const unsigned char* bytes, std::size_t size)
{
    if (size < sizeof pngSignature || std::memcmp(bytes, pngSignature, sizeof pngSignature) != 0) return -1;
    // As everyChunkFits reads the stream.
    for (std::size_t at = sizeof pngSignature; size - at >= 8;) {
        const unsigned char* header = bytes + at;
        unsigned long length = (static_cast<unsigned long>(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) |
                               header[3];
        at += 8;
        if (length > size - at) return 0;
        if (header[4] == 'I' && header[5] == 'E' && header[6] == 'N' && header[7] == 'D') return 1;
        at += length + 4;
        if (at > size) break;
    }
    return 1;
}

bool decoderCanTake(std::FILE* file)
{
    long start = std::ftell(file);
    bool canTake = true;
    if (startsAsPng(file)) {
        canTake = everyChunkFits(file);
    } else {
        std::clearerr(file);
        std::fseek(file, start, SEEK_SET);
        if (startsAsJpeg(file)) {
            const long afterStart = std::ftell(file);
            std::fseek(file, 0, SEEK_END);
            const long end = std::ftell(file);
            std::fseek(file, afterStart, SEEK_SET);
            const std::vector<std::pair<long, long>> skipped = skippedSegments(file, end);
            std::clearerr(file);
            std::fseek(file, afterStart, SEEK_SET);
            canTake = everyHuffmanTableFits(file, skipped);
            std::clearerr(file);
            std::fseek(file, afterStart, SEEK_SET);
            canTake = canTake && scansUseDefinedTables(file);
        } else {
            std::clearerr(file);
            std::fseek(file, start, SEEK_SET);
            int p = std::fgetc(file), kind = std::fgetc(file);
            if (p == 'P' && (kind == '5' || kind == '6')) canTake = pnmSamplesFit(file);
        }
    }
    std::clearerr(file);
    std::fseek(file, start, SEEK_SET);
    return canTake;
}
