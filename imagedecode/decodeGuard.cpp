#include "decodeGuard.h"

namespace {

// Reads as the decoder does: past the end of the file every byte is 0.
int next(std::FILE* file)
{
    int c = std::fgetc(file);
    return c == EOF ? 0 : c;
}

// Whether a DHT segment of `length` bytes (after its length field) holds
// only tables of at most 256 codes. The decoder reads it table by table:
// class and id, 16 counts, then that many symbol values.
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

// The marker after a 0xFF (fill bytes of 0xFF skipped), or -1.
int marker(std::FILE* file)
{
    if (next(file) != 0xFF) return -1;
    int m;
    while ((m = next(file)) == 0xFF) {
        if (std::feof(file)) return -1;
    }
    return m;
}

bool jpegCanBeTaken(std::FILE* file)
{
    for (;;) {
        int m = marker(file);
        if (m < 0 || m == 0xD9 || std::feof(file)) return true;  // not a marker, the end: the decoder stops
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;    // markers without a length
        long length = next(file) << 8;
        length |= next(file);
        length -= 2;
        if (m == 0xC4) {
            long start = std::ftell(file);
            if (!huffmanTablesFit(file, length)) return false;
            std::fseek(file, start + (length > 0 ? length : 0), SEEK_SET);
        } else if (length > 0) {
            std::fseek(file, length, SEEK_CUR);
        }
        if (m == 0xDA) {
            // Entropy-coded data up to the next marker: a 0xFF followed by
            // something other than a stuffed 0 or a restart marker.
            for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
                if (c != 0xFF) continue;
                int after = std::fgetc(file);
                if (after == EOF) return true;
                if (after != 0 && (after < 0xD0 || after > 0xD7)) {
                    std::fseek(file, -2, SEEK_CUR);
                    break;
                }
            }
        }
    }
}

}  // namespace

bool decoderCanTake(std::FILE* file)
{
    long start = std::ftell(file);
    bool canTake = true;
    if (next(file) == 0xFF && next(file) == 0xD8) canTake = jpegCanBeTaken(file);
    std::clearerr(file);
    std::fseek(file, start, SEEK_SET);
    return canTake;
}
