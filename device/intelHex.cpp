/*
 * Walks the text line by line, turns each line's digit pairs into bytes and checks their count and
 * checksum before acting on the record's type. Data records raise programBytes and fill the image
 * at an address offset by the latest address record. The first problem ends the walk, so an image
 * may by then hold the data of the records before it.
 */
#include "intelHex.h"

#include <cstdio>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string hexByte(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 255);
    return text;
}

}  // namespace

HexCheck checkIntelHex(const std::string& text, std::vector<unsigned char>* image, long imageSize)
{
    HexCheck check;
    if (image != nullptr) image->assign(static_cast<std::size_t>(imageSize > 0 ? imageSize : 0), 0xFF);
    // Returns a copy of check with valid still false; programBytes keeps what the earlier records
    // reached.
    auto fail = [&](int line, const std::string& problem) {
        check.line = line;
        check.problem = problem;
        return check;
    };
    long base = 0;  // from the address records
    bool ended = false, anyRecord = false;
    int lineNumber = 0;
    std::string bytes;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const char* line = text.data() + at;
        std::size_t size = end - at;
        // At the last line this can pass the end of the text, which the loop's condition allows
        // for.
        at = end + 1;
        ++lineNumber;
        if (size > 0 && line[size - 1] == '\r') --size;
        std::size_t first = 0;
        while (first < size && (line[first] == ' ' || line[first] == '\t')) ++first;
        // Blank lines are counted but skipped before the check on ended, so they may follow the
        // end-of-file record.
        if (first == size) continue;
        if (ended) return fail(lineNumber, "a record after the end-of-file record");
        if (line[0] != ':') return fail(lineNumber, "a record begins with ':'");
        if ((size - 1) % 2 != 0 || size < 11)
            return fail(lineNumber, "a record is an even number of hexadecimal digits, at least 10, after its ':'");
        bytes.clear();
        for (std::size_t i = 1; i < size; i += 2) {
            const int high = hexDigit(line[i]), low = hexDigit(line[i + 1]);
            if (high < 0 || low < 0) return fail(lineNumber, "\"" + std::string(line + i, 2) + "\" is not a hexadecimal byte");
            bytes += static_cast<char>(high * 16 + low);
        }
        // Through unsigned char, as a plain char may be signed and 0xFF would read as -1.
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        anyRecord = true;
        const std::size_t length = byte(0);
        // The 5 are the length byte, two address bytes, the type and the checksum.
        if (bytes.size() != length + 5)
            return fail(lineNumber, "the record says " + std::to_string(length) + " data bytes but holds " +
                                        std::to_string(static_cast<long>(bytes.size()) - 5));
        int sum = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += byte(i);
        // The outer mask turns 256 into 0 when the sum's low byte is 0. For ":00000001FF" the sum
        // is 1, so 255 (0xFF) is expected.
        const int expected = (256 - (sum & 255)) & 255, given = byte(bytes.size() - 1);
        if (expected != given) return fail(lineNumber, "the checksum is " + hexByte(given) + ", not " + hexByte(expected));
        const long address = byte(1) * 256L + byte(2);
        switch (byte(3)) {
        case 0:
            if (length > 0) {
                // Keeps the maximum, since records may come in any address order.
                if (base + address + static_cast<long>(length) > check.programBytes)
                    check.programBytes = base + address + static_cast<long>(length);
                if (image != nullptr)
                    for (std::size_t i = 0; i < length; ++i)
                        if (base + address + static_cast<long>(i) < imageSize)
                            (*image)[static_cast<std::size_t>(base + address + static_cast<long>(i))] = byte(4 + i);
            }
            break;
        case 1:
            ended = true;
            break;
        case 2:
        case 4:
            if (length != 2) return fail(lineNumber, "an address record holds 2 data bytes");
            // Holds for the data records that follow, until the next address record. Type 2 with
            // 0x1000 and type 4 with 0x0001 both give 0x10000.
            base = (byte(4) * 256L + byte(5)) << (byte(3) == 2 ? 4 : 16);
            break;
        case 3:
        case 5:
            break;
        default:
            return fail(lineNumber, "record type " + hexByte(byte(3)) + " is not one of Intel HEX's (0x00 to 0x05)");
        }
    }
    if (!anyRecord) return fail(1, "no records at all");
    check.valid = true;
    return check;
}
