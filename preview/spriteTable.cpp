/*
 * Turns the text of a sprites header into pictures with one lit and one drawn value per pixel.
 * parseSpriteHeader drives it: the arrays and the #defines are read from the text separately, then
 * joined by name, an array finding its frame count under its upper-case name. Where the header
 * includes the unpacker, arrays are unpacked in place before that, so the checks and the pixel
 * loop see just the plain layout of width, height and page bytes. A failure returns false with the
 * reason in the error string, and the first one ends the reading.
 */
#include "spriteTable.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace {

// One array of the header. The numbers are kept as int, but readArrays admits only 0 to 255, and
// the shifts and masks of the unpacking rely on that range.
struct Array {
    std::string name;
    std::vector<int> bytes;
};

// The arrays "const unsigned char NAME[] PROGMEM = { ... };" in order, their
// numbers read (decimal or 0x), comments skipped.
bool readArrays(const std::string& text, std::vector<Array>& arrays, std::string& error)
{
    const std::string start = "const unsigned char ";
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at)) {
        at += start.size();
        // All three marks are searched from the name on. An opening brace that lies after the
        // first "};" belongs to a later array, so this one is refused rather than given the
        // other's numbers.
        std::size_t bracket = text.find("[]", at), open = text.find('{', at), close = text.find("};", at);
        if (bracket == std::string::npos || open == std::string::npos || close == std::string::npos || open > close) {
            error = "an array that does not end";
            return false;
        }
        Array array{text.substr(at, bracket - at), {}};
        for (std::size_t i = open + 1; i < close;) {
            // A comment may hold digits, such as a frame number, which would otherwise be read as
            // bytes. One that runs past the closing mark ends the array.
            if (text.compare(i, 2, "//") == 0) {
                i = text.find('\n', i);
                if (i == std::string::npos || i > close) break;
            } else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
                char* end = nullptr;
                // Base 0 makes strtol accept the 0x prefix. A number too long for a long comes
                // back as the largest long, so the range test refuses it too.
                long value = std::strtol(text.c_str() + i, &end, 0);
                if (value < 0 || value > 255) {
                    error = "array " + array.name + " holds " + std::to_string(value) + ", not a byte";
                    return false;
                }
                array.bytes.push_back(static_cast<int>(value));
                // Going on from where strtol stopped keeps the remaining digits of a number from
                // being read as further numbers.
                i = static_cast<std::size_t>(end - text.c_str());
            } else {
                ++i;
            }
        }
        arrays.push_back(array);
        at = close;
    }
    return true;
}

// "#define NAME value" lines.
std::map<std::string, long> readDefines(const std::string& text)
{
    std::map<std::string, long> defines;
    const std::string start = "#define ";
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        std::size_t nameEnd = text.find(' ', at + start.size()), lineEnd = text.find_first_of("\r\n", at);
        // A #define with no space after its name on the same line, such as an include guard, has
        // no value and is passed over. When a name is defined twice the later value stays.
        if (nameEnd == std::string::npos || nameEnd > lineEnd) continue;
        defines[text.substr(at + start.size(), nameEnd - at - start.size())] = std::atol(text.c_str() + nameEnd + 1);
    }
    return defines;
}

// The bits and literal bytes of one packed frame, every read checked.
class PackedReader {
public:
    // Keeps a reference to the bytes, not a copy, so the vector must outlive the reader. Reading
    // stops at `end`, which keeps one frame's record from running on past its own bound.
    PackedReader(const std::vector<int>& bytes, std::size_t at, std::size_t end) : bytes_(bytes), at_(at), end_(end) {}
    bool ok() const { return ok_; }
    int bit()
    {
        // bits_ holds the unread bits at the top with a 1 below them as an end mark, so 0x80 alone
        // means that none are left. Loading 0xB0 returns its top 1 and leaves 0x61; seven more
        // calls give 0, 1, 1, 0, 0, 0, 0 and bring it back to 0x80.
        if (bits_ == 0x80) {
            if (at_ >= end_) return ok_ = false, 0;
            int byte = bytes_[at_++];
            bits_ = ((byte << 1) | 1) & 0xFF;
            return byte >> 7;
        }
        int b = bits_ >> 7;
        bits_ = (bits_ << 1) & 0xFF;
        return b;
    }
    // A number of at most `most` (a larger one is broken).
    std::size_t number(std::size_t most)
    {
        // The leading 1 is implied; a 1 bit announces one more digit and a 0 bit ends the number.
        // The bits 1 0 1 1 0 give 1, then 2, then 5. The smallest number is therefore 1, which
        // leaves 0 free to mean failure.
        std::size_t n = 1;
        while (ok_ && bit()) {
            n = (n << 1) | static_cast<std::size_t>(bit());
            // Testing inside the loop stops a long run of 1 bits before n can overflow.
            if (n > most) return ok_ = false, 0;
        }
        if (n > most) ok_ = false;
        return ok_ ? n : 0;
    }
    // Takes a whole byte from the position that bit() also loads from. Bits still held in bits_
    // stay valid, so literals may lie between a byte of bits and the use of its remaining bits.
    void literal(std::vector<int>& out)
    {
        if (at_ >= end_) ok_ = false;
        else out.push_back(bytes_[at_++]);
    }

private:
    const std::vector<int>& bytes_;
    std::size_t at_, end_;
    int bits_ = 0x80;
    bool ok_ = true;
};

// Unpacks the frame whose record lies at [at, end) into `out` (frameBytes
// bytes); `frames` holds the frames before it, already unpacked, one of
// which it may be packed over. False when the frame is broken.
bool unpackFrame(const std::vector<int>& in, std::size_t at, std::size_t end,
                 const std::vector<std::vector<int>>& frames, std::size_t frameBytes, std::vector<int>& out)
{
    PackedReader read(in, at, end);
    out.clear();
    const std::vector<int>* below = nullptr;
    enum { literals, lastOffset, newOffset } next = literals;
    long offset = 1;  // how far back a copy reads; below 0, ahead in the frame below
    // The first bit tells whether the frame is packed over an earlier one. The number after it
    // counts back from the newest, so 1 is the frame just before. The first frame has none before
    // it, and number(0) then fails.
    if (read.bit()) {
        std::size_t back = read.number(frames.size());
        if (!read.ok() || back == 0) return false;
        below = &frames[frames.size() - back];
        // Offset 0 reads the same position in the frame below, so a copy with the last offset
        // works before a new one has been given.
        offset = 0;
        next = read.bit() ? newOffset : literals;
    }
    while (read.ok()) {
        const std::size_t room = frameBytes - out.size();
        if (next == literals) {
            std::size_t n = read.number(room);
            for (std::size_t i = 0; i < n && read.ok(); ++i) read.literal(out);
        } else {
            std::size_t n = next == lastOffset ? read.number(room) : 0;
            if (next == newOffset) {
                // Over a frame below, the lowest bit of the code picks the source: 6 reads 3 bytes
                // back in this frame, 7 reads 3 ahead in the frame below, and 1 reads the same
                // position there. Without such a frame the code itself is the distance back.
                std::size_t code = read.number(2 * frameBytes + 1);
                offset = below == nullptr ? static_cast<long>(code)
                         : code % 2 == 0  ? static_cast<long>(code / 2)
                                          : -static_cast<long>(code / 2);
                // A copy with a new offset is at least 2 bytes long. The added 1 can take n past
                // the room left, which the next test catches.
                n = read.number(room) + 1;
            }
            if (!read.ok() || n > room) return false;
            // One byte at a time, because a copy may overlap what it writes: offset 1 repeats the
            // last byte n times.
            for (std::size_t i = 0; i < n; ++i) {
                long from = static_cast<long>(out.size()) - offset;
                if (offset > 0 && from >= 0) out.push_back(out[static_cast<std::size_t>(from)]);
                else if (offset <= 0 && below != nullptr && static_cast<std::size_t>(from) < below->size())
                    out.push_back((*below)[static_cast<std::size_t>(from)]);
                else return false;
            }
        }
        if (!read.ok()) return false;
        // There is no end mark in the data; the frame is done once it has all its bytes.
        if (out.size() == frameBytes) return true;
        // The meaning of a 0 bit depends on the step before: after literals it is a copy with the
        // last offset, after a copy it is literals. A 1 bit gives a copy with a new offset in both
        // cases.
        next = read.bit() ? newOffset : next == literals ? lastOffset : literals;
    }
    return false;
}

// A packed array (spritegen --compress: width, height, a form byte, then
// each frame, after its length where there are several) made plain: width,
// height, the frames' page bytes. Every read is checked, as the header may
// be anything.
bool unpackArray(const Array& packed, int frames, std::vector<int>& plain, std::string& error)
{
    const std::vector<int>& in = packed.bytes;
    auto broken = [&](const std::string& what) {
        error = "array " + packed.name + " is not a packed sprite: " + what;
        return false;
    };
    if (in.size() < 3) return broken("it is too short");
    const int form = in[2];
    // Rows are packed eight to a byte, rounded up: 10 x 12 takes 10 * 2 = 20 bytes a frame, or 40
    // with bit 0x20 set, the doubled size that parseSpriteHeader later recognises as interleaved.
    const std::size_t frameBytes = static_cast<std::size_t>(in[0]) * ((in[1] + 7) / 8) * ((form & 0x20) ? 2 : 1);
    if (frameBytes == 0) return broken("it has no pixels");
    // Where each frame's record lies.
    std::vector<std::size_t> records;
    std::size_t at = 3;
    for (int f = 0; f < frames; ++f) {
        if (at >= in.size()) return broken("a frame is missing");
        std::size_t length = static_cast<std::size_t>(in[at++]);
        if (length & 0x80) {
            if (at >= in.size()) return broken("a frame is missing");
            length = ((length & 0x7F) << 8) | static_cast<std::size_t>(in[at++]);
        }
        if (at + length > in.size()) return broken("a frame ends early");
        records.push_back(at);
        at += length;
    }
    // One entry more than there are frames, so that records[f + 1] exists for the last frame too.
    records.push_back(at);
    // Keeps width and height and drops the form byte, which gives the layout of an array that was
    // never packed.
    plain.assign(in.begin(), in.begin() + 2);
    std::vector<std::vector<int>> unpacked;
    std::vector<int> frame;
    for (int f = 0; f < frames; ++f) {
        if (form & 0x80) {
            if (records[f + 1] - records[f] < frameBytes) return broken("a stored frame ends early");
            plain.insert(plain.end(), in.begin() + static_cast<long>(records[f]),
                         in.begin() + static_cast<long>(records[f] + frameBytes));
            continue;
        }
        if (!unpackFrame(in, records[f], records[f + 1], unpacked, frameBytes, frame))
            return broken("frame " + std::to_string(f) + " does not unpack");
        plain.insert(plain.end(), frame.begin(), frame.end());
        // Later frames may be packed over this one, so it is kept in order; unpackFrame counts
        // back from the end of this list.
        unpacked.push_back(frame);
    }
    return true;
}

std::string upper(std::string name)
{
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

bool isSpriteHeader(const std::string& text) { return text.find("_FRAMES ") != std::string::npos; }

bool parseSpriteHeader(const std::string& text, std::vector<SpriteImage>& sprites, std::string& error)
{
    std::vector<Array> arrays;
    if (!readArrays(text, arrays, error)) return false;
    std::map<std::string, long> defines = readDefines(text);
    // A header of packed sprites includes the unpacker: its arrays are made
    // plain first.
    if (text.find("#include \"spriteunpack.h\"") != std::string::npos)
        for (Array& array : arrays) {
            // A mask has no _FRAMES of its own and is unpacked with its sprite's count. An array
            // whose own name ends in _mask and has its own _FRAMES is a sprite and keeps its name.
            std::string name = array.name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, "_mask") == 0 && !defines.count(upper(name) + "_FRAMES"))
                name = name.substr(0, name.size() - 5);
            auto frames = defines.find(upper(name) + "_FRAMES");
            if (frames == defines.end() || frames->second < 1 || frames->second > 65536) continue;  // refused below
            std::vector<int> plain;
            if (!unpackArray(array, static_cast<int>(frames->second), plain, error)) return false;
            array.bytes = std::move(plain);
        }
    std::map<std::string, const Array*> byName;
    // The pointers lead into `arrays`, which must not grow or shrink from here on.
    for (const Array& array : arrays) byName[array.name] = &array;
    for (const Array& array : arrays) {
        auto frames = defines.find(upper(array.name) + "_FRAMES");
        if (frames == defines.end()) {
            if (array.name.size() > 5 && array.name.compare(array.name.size() - 5, 5, "_mask") == 0 &&
                byName.count(array.name.substr(0, array.name.size() - 5)))
                continue;  // a mask, read with its sprite
            error = "array " + array.name + " has no " + upper(array.name) + "_FRAMES";
            return false;
        }
        SpriteImage sprite;
        sprite.name = array.name;
        if (array.bytes.size() < 2 || frames->second < 1 || frames->second > 65536) {
            error = "array " + array.name + " has no sprite in it";
            return false;
        }
        sprite.width = array.bytes[0];
        sprite.height = array.bytes[1];
        sprite.frames = static_cast<int>(frames->second);
        const std::size_t pages = (static_cast<std::size_t>(sprite.height) + 7) / 8;
        const std::size_t frameBytes = pages * sprite.width, data = array.bytes.size() - 2;
        const Array* mask = byName.count(array.name + "_mask") ? byName[array.name + "_mask"] : nullptr;
        // The form is told from the size alone: two 16x16 frames take 64 bytes plain and 128
        // interleaved. The test of frameBytes keeps a sprite without pixels, where both sizes are
        // 0, from counting as interleaved.
        bool interleaved = data == 2 * frameBytes * sprite.frames && frameBytes > 0;
        if (!interleaved && data != frameBytes * sprite.frames) {
            error = "array " + array.name + " holds " + std::to_string(data) + " bytes of frames, not " +
                    std::to_string(frameBytes * sprite.frames) + " (" + std::to_string(sprite.frames) + " frames of " +
                    std::to_string(sprite.width) + "x" + std::to_string(sprite.height) + ")";
            return false;
        }
        if (mask != nullptr && mask->bytes.size() != array.bytes.size()) {
            error = "array " + mask->name + " is not the size of " + array.name;
            return false;
        }
        sprite.form = interleaved ? "mask interleaved" : mask != nullptr ? "mask separate" : "no mask";
        const std::size_t frameSize = static_cast<std::size_t>(sprite.width) * sprite.height;
        sprite.lit.assign(frameSize * sprite.frames, 0);
        // Without a mask the loop below leaves this as it is, so the whole sprite counts as drawn.
        sprite.drawn.assign(frameSize * sprite.frames, 1);
        for (int f = 0; f < sprite.frames; ++f)
            for (int y = 0; y < sprite.height; ++y)
                for (int x = 0; x < sprite.width; ++x) {
                    // A byte covers eight rows of one column, with the top row in its lowest bit.
                    // In a 16x16 sprite, frame 1, x 3, y 10 gives index (2 + 1) * 16 + 3 = 51 and
                    // bit 4, while p is 256 + 160 + 3 = 419.
                    std::size_t index = (static_cast<std::size_t>(f) * pages + y / 8) * sprite.width + x;
                    std::size_t p = f * frameSize + static_cast<std::size_t>(y) * sprite.width + x;
                    int bit = 1 << (y % 8);
                    if (interleaved) {
                        // Image and mask bytes alternate after the two size bytes, so index 51 has
                        // its image at 104 and its mask at 105.
                        sprite.lit[p] = (array.bytes[2 + 2 * index] & bit) != 0;
                        sprite.drawn[p] = (array.bytes[3 + 2 * index] & bit) != 0;
                    } else {
                        sprite.lit[p] = (array.bytes[2 + index] & bit) != 0;
                        if (mask != nullptr) sprite.drawn[p] = (mask->bytes[2 + index] & bit) != 0;
                    }
                }
        sprites.push_back(std::move(sprite));
    }
    if (sprites.empty()) {
        error = "no sprite in it";
        return false;
    }
    return true;
}
