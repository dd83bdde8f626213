#include "spriteCompress.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "spriteunpack.h"

namespace {

// Bits and bytes in the order spriteUnpack takes them: a byte for bits is
// put in the stream when its first bit is written, literal bytes as they come.
class PackWriter {
public:
    explicit PackWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void bit(unsigned b)
    {
        if (used_ == 8) {
            at_ = out_.size();
            out_.push_back(0);
            used_ = 0;
        }
        if (b) out_[at_] |= static_cast<std::uint8_t>(0x80u >> used_);
        ++used_;
    }
    void number(std::size_t n)
    {
        int top = 0;
        while ((n >> (top + 1)) != 0) ++top;
        for (int i = top - 1; i >= 0; --i) {
            bit(1);
            bit((n >> i) & 1u);
        }
        bit(0);
    }
    void byte(std::uint8_t b) { out_.push_back(b); }

private:
    std::vector<std::uint8_t>& out_;
    std::size_t at_ = 0;
    int used_ = 8;
};

// The bits of a number n >= 1: twice those below its highest, and one.
int numberBits(std::size_t n)
{
    return 2 * (63 - __builtin_clzll(static_cast<unsigned long long>(n))) + 1;
}

// What unpacking costs on the chip, in sixteenths of a cycle of spriteUnpack's
// AVR code: a bit read 3.5 cycles on average (a byte fetched every eight), a
// number its call and return and 5 more cycles for each pair of its bits, a
// literal byte 9, a copied byte 7. Packing weighs each way of packing a frame
// by its bits and these cycles, a bit worth `bitWeight` of them: 75 cycles,
// 600 a byte. A little larger may unpack much faster: on the art of games
// (the bench) the default comes to 1.19 times deflate's size at 30 cycles a
// byte, where weighing bits alone gives 1.17 times at 48.
using Weight = std::int64_t;
constexpr Weight bitCycles = 56;
constexpr Weight bitWeight = 16 * 75;
constexpr Weight cycles(int c) { return 16 * static_cast<Weight>(c); }

Weight numberCycles(std::size_t n)
{
    int bits = numberBits(n);
    return cycles(9 + 5 * (bits / 2)) + bitCycles * bits;
}

// Literal runs longer than this are cut by a copy; they are rare in art and
// this keeps large frames quick to pack.
constexpr std::size_t longestLiteralRun = 1024;

enum Kind : std::uint8_t { start, literals, lastOffsetCopy, newOffsetCopy };

// The cheapest way found to reach a position, ending in literals (0) or a
// copy (1).
struct Step {
    Weight cost = std::numeric_limits<Weight>::max();
    std::size_t offset = 1;  // the last offset's code at this point
    std::size_t from = 0;    // the position the token began at
    std::uint8_t fromState = 0;
    Kind kind = start;
};

// How many frames before a frame are tried as what it is packed over, and
// how many frames deep a frame may be packed over others (each level one
// more pass of unpacking, and a few bytes more of the chip's stack).
constexpr int framesLookedBack = 32;
constexpr int deepestOver = 4;

// A frame's tokens, in bits and in sixteenths of a cycle.
struct TokenCost {
    Weight bits = 0, cycles = 0;
};

// Writes the tokens of a frame: on its own, or over `under` (the bytes of
// the frame it is unpacked over, in place). Returns what unpacking them costs.
Weight packTokens(PackWriter& write, const std::uint8_t* bytes, std::size_t size, const std::uint8_t* under, Weight uses)
{
    // The byte a copy of offset code v takes at position `at`: on its own, v
    // back. Over another frame, whose bytes from `at` on are still there:
    // code 1 the other frame's byte in place, an even code v / 2 back, an
    // odd one the other frame's byte (v - 1) / 2 ahead.
    auto source = [&](std::size_t at, std::size_t v) -> int {
        if (under == nullptr) return bytes[at - v];
        if (v % 2 == 0) return at >= v / 2 ? bytes[at - v / 2] : -1;
        std::size_t ahead = at + (v - 1) / 2;
        return ahead < size ? under[ahead] : -1;
    };
    // Each token's bits, and its cycles with the reading of those bits.
    auto copyCycles = [&](std::size_t offset, std::size_t len) {
        return under != nullptr && offset == 1 ? cycles(4) : cycles(8 + 7 * static_cast<int>(len));
    };
    auto literalsCost = [&](std::size_t k) {
        TokenCost t{1 + numberBits(k) + 8 * static_cast<Weight>(k), 0};
        t.cycles = cycles(10 + 9 * static_cast<int>(k)) + numberCycles(k) + bitCycles;
        return t;
    };
    auto lastCopyCost = [&](std::size_t offset, std::size_t len) {
        TokenCost t{1 + numberBits(len), 0};
        t.cycles = cycles(12) + numberCycles(len) + bitCycles + copyCycles(offset, len);
        return t;
    };
    auto newCopyCost = [&](std::size_t offset, std::size_t len) {
        TokenCost t{1 + numberBits(offset) + numberBits(len - 1), 0};
        t.cycles = cycles(15) + numberCycles(offset) + numberCycles(len - 1) + bitCycles + copyCycles(offset, len);
        return t;
    };
    auto weigh = [&](TokenCost t) { return bitWeight * t.bits + uses * t.cycles; };
    constexpr Weight never = std::numeric_limits<Weight>::max();
    // Cheapest path over (position, last token); the last offset rides along
    // with the path that reached a state first at its cost.
    std::vector<Step> state[2] = {std::vector<Step>(size + 1), std::vector<Step>(size + 1)};
    // As after a copy of the other frame's bytes in place; on its own the
    // first literal run needs no flag.
    state[1][0].cost = under != nullptr ? 0 : -weigh(TokenCost{1, bitCycles});
    auto reach = [&](std::size_t at, int s, Weight cost, std::size_t offset, std::size_t from, int fromState, Kind kind) {
        Step& step = state[s][at];
        if (cost >= step.cost) return;
        step = {cost, offset, from, static_cast<std::uint8_t>(fromState), kind};
    };
    auto common = [&](std::size_t at, std::size_t offset) {
        std::size_t n = 0;
        while (at + n < size && bytes[at + n] == source(at + n, offset)) ++n;
        return n;
    };
    for (std::size_t i = 0; i < size; ++i) {
        const Step& afterCopy = state[1][i];
        const Step& afterLiterals = state[0][i];
        if (afterCopy.cost != never) {
            std::size_t most = std::min(size - i, longestLiteralRun);
            for (std::size_t k = 1; k <= most; ++k)
                reach(i + k, 0, afterCopy.cost + weigh(literalsCost(k)), afterCopy.offset, i, 1, literals);
        }
        // Codes that reach something at this position.
        const std::size_t codes = under != nullptr ? std::max(2 * i, 2 * (size - i) - 1) : i;
        if (codes == 0) continue;
        if (afterLiterals.cost != never) {
            std::size_t n = common(i, afterLiterals.offset);
            for (std::size_t len = 1; len <= n; ++len)
                reach(i + len, 1, afterLiterals.cost + weigh(lastCopyCost(afterLiterals.offset, len)), afterLiterals.offset,
                      i, 0, lastOffsetCopy);
        }
        int fromState = afterLiterals.cost <= afterCopy.cost ? 0 : 1;
        Weight base = state[fromState][i].cost;
        if (base == never) continue;
        // Codes cost no less as they grow: a larger one is worth taking only
        // for a longer copy than every smaller one gives.
        std::size_t longest = 1;
        for (std::size_t offset = 1; offset <= codes && i + longest < size; ++offset) {
            if (bytes[i + longest] != source(i + longest, offset)) continue;
            std::size_t n = common(i, offset);
            if (n <= longest) continue;
            for (std::size_t len = longest + 1; len <= n; ++len)
                reach(i + len, 1, base + weigh(newCopyCost(offset, len)), offset, i, fromState, newOffsetCopy);
            longest = n;
        }
    }

// The tokens, from the end back, then written in order.
    struct Token {
        Kind kind;
        std::size_t at, length, offset;
    };
    std::vector<Token> tokens;
    int s = state[0][size].cost <= state[1][size].cost ? 0 : 1;
    for (std::size_t at = size; at > 0;) {
        const Step& step = state[s][at];
        tokens.push_back({step.kind, step.from, at - step.from, step.offset});
        at = step.from;
        s = step.fromState;
    }
    std::reverse(tokens.begin(), tokens.end());
    Kind last = under != nullptr ? newOffsetCopy : start;
    std::size_t lastOffset = 1;
    Weight spent = 0;
    for (const Token& token : tokens) {
        switch (token.kind) {
        case literals:
            spent += literalsCost(token.length).cycles - (last == start ? bitCycles : 0);
            if (last != start) write.bit(0);
            write.number(token.length);
            for (std::size_t i = 0; i < token.length; ++i) write.byte(bytes[token.at + i]);
            break;
        case lastOffsetCopy:
            spent += lastCopyCost(lastOffset, token.length).cycles;
            write.bit(0);
            write.number(token.length);
            break;
        case newOffsetCopy:
            spent += newCopyCost(token.offset, token.length).cycles;
            lastOffset = token.offset;
            write.bit(1);
            write.number(token.offset);
            write.number(token.length - 1);
            break;
        case start:
            break;
        }
        last = token.kind;
    }
    return spent;
}

// A frame's record: a bit (0 on its own, 1 over an earlier frame, then how
// many frames earlier), then its tokens; and the cycles of unpacking them.
struct Record {
    std::vector<std::uint8_t> bytes;
    Weight cycles = 0;
};

Record frameRecord(const std::uint8_t* bytes, std::size_t size, const std::uint8_t* under, std::size_t back,
                   Weight uses = 1)
{
    Record record;
    PackWriter write(record.bytes);
    write.bit(under != nullptr);
    if (under != nullptr) write.number(back);
    record.cycles = packTokens(write, bytes, size, under, uses);
    return record;
}

// Appends a frame's record to the array after its length (one byte below
// 0x80, otherwise two, the first with 0x80 set), noting where it begins.
void appendRecord(PackedSprite& packed, const std::uint8_t* record, std::size_t size)
{
    packed.frames.push_back(packed.bytes.size());
    if (size >= 0x80) packed.bytes.push_back(static_cast<std::uint8_t>(0x80 | (size >> 8)));
    packed.bytes.push_back(static_cast<std::uint8_t>(size));
    packed.bytes.insert(packed.bytes.end(), record, record + size);
}

}  // namespace

PackedSprite packSprite(const std::vector<std::uint8_t>& plain, int frames, bool interleaved, Packing packing)
{
    const std::size_t frameBytes = frames > 0 ? (plain.size() - 2) / static_cast<std::size_t>(frames) : 0;
    const std::uint8_t* data = plain.data() + 2;
    const std::uint8_t form = interleaved ? SPRITE_FORM_INTERLEAVED : 0;

    // Each frame on its own, or over one of the frames before it that is
    // not itself too deep, whichever weighs least: its bits, and the cycles
    // of unpacking it with every frame beneath it (a pass over a frame also
    // finds that frame's record and keeps its own place on the stack).
    PackedSprite packed;
    packed.bytes = {plain[0], plain[1], form};
    std::vector<int> depth(static_cast<std::size_t>(frames), 0), base(static_cast<std::size_t>(frames), -1);
    std::vector<Weight> passes(static_cast<std::size_t>(frames), 0);
    std::vector<Record> records;
    bool fits = frameBytes > 0;
    std::size_t total = packed.bytes.size();
    for (int f = 0; f < frames && fits; ++f) {
        const std::uint8_t* bytes = data + static_cast<std::size_t>(f) * frameBytes;
        Record best = frameRecord(bytes, frameBytes, nullptr, 0);
        Weight bestWeight = bitWeight * 8 * static_cast<Weight>(best.bytes.size()) + best.cycles;
        passes[f] = best.cycles;
        for (int under = std::max(0, f - framesLookedBack); under < f && packing == Packing::smallest; ++under) {
            if (depth[under] >= deepestOver) continue;
            Record over = frameRecord(bytes, frameBytes, data + static_cast<std::size_t>(under) * frameBytes, f - under);
            Weight spent = over.cycles + passes[under] + cycles(40 + 12 * under);
            Weight weight = bitWeight * 8 * static_cast<Weight>(over.bytes.size()) + spent;
            if (weight < bestWeight) {
                best = std::move(over);
                bestWeight = weight;
                passes[f] = spent;
                depth[f] = depth[under] + 1;
                base[f] = under;
            }
        }
        total += best.bytes.size() + (best.bytes.size() >= 0x80 ? 2 : 1);
        fits = best.bytes.size() < 0x8000 && total < plain.size();
        records.push_back(std::move(best));
    }
    // A frame that others are unpacked over is unpacked for each of them
    // too: its tokens are weighed again with its cycles counted that often.
    std::vector<Weight> uses(static_cast<std::size_t>(frames), 1);
    for (int f = 0; f < frames; ++f)
        for (int b = base[f]; b >= 0; b = base[b]) ++uses[b];
    for (int f = 0; f < frames && fits; ++f) {
        if (uses[f] == 1) continue;
        const std::uint8_t* under = base[f] >= 0 ? data + static_cast<std::size_t>(base[f]) * frameBytes : nullptr;
        records[f] = frameRecord(data + static_cast<std::size_t>(f) * frameBytes, frameBytes, under,
                                 base[f] >= 0 ? f - base[f] : 0, uses[f]);
    }
    for (const Record& record : records) {
        appendRecord(packed, record.bytes.data(), record.bytes.size());
        fits = fits && record.bytes.size() < 0x8000 && packed.bytes.size() < plain.size();
    }
    packed.frames.push_back(packed.bytes.size());
    if (!fits) {
        // Stored plain, in the same framing: each frame after its length.
        packed.stored = true;
        packed.bytes = {plain[0], plain[1], static_cast<std::uint8_t>(SPRITE_FORM_STORED | form)};
        packed.frames.clear();
        for (int f = 0; f < frames; ++f) appendRecord(packed, data + static_cast<std::size_t>(f) * frameBytes, frameBytes);
        packed.frames.push_back(packed.bytes.size());
    }

    // What the device will unpack, checked here.
    std::vector<std::uint8_t> frame(frameBytes);
    for (int f = 0; f < frames; ++f) {
        spriteUnpack(packed.bytes.data(), static_cast<unsigned>(f), frame.data());
        if (!std::equal(frame.begin(), frame.end(), data + static_cast<std::size_t>(f) * frameBytes))
            throw std::logic_error("a packed frame does not unpack to its bytes");
    }
    return packed;
}
