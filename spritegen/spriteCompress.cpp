#include "spriteCompress.h"

#include <algorithm>
#include <climits>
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

int numberBits(std::size_t n)
{
    int top = 0;
    while ((n >> (top + 1)) != 0) ++top;
    return 2 * top + 1;
}

// Literal runs longer than this are cut by a copy; they are rare in art and
// this keeps large frames quick to pack.
constexpr std::size_t longestLiteralRun = 1024;

enum Kind : std::uint8_t { start, literals, lastOffsetCopy, newOffsetCopy };

// The cheapest way found to reach a position, ending in literals (0) or a
// copy (1).
struct Step {
    int cost = INT_MAX;
    std::size_t offset = 1;  // the last offset's code at this point
    std::size_t from = 0;    // the position the token began at
    std::uint8_t fromState = 0;
    Kind kind = start;
};

// How many frames before a frame are tried as what it is packed over, how
// many frames deep a frame may be packed over others (each level one more
// pass of unpacking), what a frame packed over another must save to be worth
// its pass (5% of its bytes on its own), and what each further pass beneath
// it is weighed as (10% of those bytes): a little smaller is not worth much
// slower.
constexpr int framesLookedBack = 16;
constexpr int deepestOver = 3;
constexpr std::size_t savingPercent = 5;
constexpr std::size_t deeperPassPercent = 10;

// Writes the tokens of a frame: on its own, or over `under` (the bytes of
// the frame it is unpacked over, in place).
void packTokens(PackWriter& write, const std::uint8_t* bytes, std::size_t size, const std::uint8_t* under)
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
    // Cheapest path over (position, last token) in bits; the last offset
    // rides along with the path that reached a state first at its cost.
    std::vector<Step> state[2] = {std::vector<Step>(size + 1), std::vector<Step>(size + 1)};
    if (under != nullptr)
        state[1][0].cost = 0;  // as after a copy of the other frame's bytes in place
    else
        state[1][0].cost = -1;  // the first literal run needs no flag
    auto reach = [&](std::size_t at, int s, int cost, std::size_t offset, std::size_t from, int fromState, Kind kind) {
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
        if (afterCopy.cost != INT_MAX) {
            std::size_t most = std::min(size - i, longestLiteralRun);
            for (std::size_t k = 1; k <= most; ++k)
                reach(i + k, 0, afterCopy.cost + 1 + numberBits(k) + 8 * static_cast<int>(k), afterCopy.offset, i, 1, literals);
        }
        // Codes that reach something at this position.
        const std::size_t codes = under != nullptr ? std::max(2 * i, 2 * (size - i) - 1) : i;
        if (codes == 0) continue;
        if (afterLiterals.cost != INT_MAX) {
            std::size_t n = common(i, afterLiterals.offset);
            for (std::size_t len = 1; len <= n; ++len)
                reach(i + len, 1, afterLiterals.cost + 1 + numberBits(len), afterLiterals.offset, i, 0, lastOffsetCopy);
        }
        int fromState = afterLiterals.cost <= afterCopy.cost ? 0 : 1;
        int base = state[fromState][i].cost;
        if (base == INT_MAX) continue;
        // Codes cost no less as they grow: a larger one is worth taking only
        // for a longer copy than every smaller one gives.
        std::size_t longest = 1;
        for (std::size_t offset = 1; offset <= codes && i + longest < size; ++offset) {
            if (bytes[i + longest] != source(i + longest, offset)) continue;
            std::size_t n = common(i, offset);
            if (n <= longest) continue;
            int cost = base + 1 + numberBits(offset);
            for (std::size_t len = longest + 1; len <= n; ++len)
                reach(i + len, 1, cost + numberBits(len - 1), offset, i, fromState, newOffsetCopy);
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
    for (const Token& token : tokens) {
        switch (token.kind) {
        case literals:
            if (last != start) write.bit(0);
            write.number(token.length);
            for (std::size_t i = 0; i < token.length; ++i) write.byte(bytes[token.at + i]);
            break;
        case lastOffsetCopy:
            write.bit(0);
            write.number(token.length);
            break;
        case newOffsetCopy:
            write.bit(1);
            write.number(token.offset);
            write.number(token.length - 1);
            break;
        case start:
            break;
        }
        last = token.kind;
    }
}

// A frame's record: a bit (0 on its own, 1 over an earlier frame, then how
// many frames earlier), then its tokens.
std::vector<std::uint8_t> frameRecord(const std::uint8_t* bytes, std::size_t size, const std::uint8_t* under,
                                      std::size_t back)
{
    std::vector<std::uint8_t> record;
    PackWriter write(record);
    write.bit(under != nullptr);
    if (under != nullptr) write.number(back);
    packTokens(write, bytes, size, under);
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
    // not itself too deep, whichever is smallest.
    PackedSprite packed;
    packed.bytes = {plain[0], plain[1], form};
    std::vector<int> depth(static_cast<std::size_t>(frames), 0);
    bool fits = frameBytes > 0;
    for (int f = 0; f < frames && fits; ++f) {
        const std::uint8_t* bytes = data + static_cast<std::size_t>(f) * frameBytes;
        std::vector<std::uint8_t> best = frameRecord(bytes, frameBytes, nullptr, 0);
        const std::size_t alone = best.size();
        std::size_t bestWeight = alone * 100;
        for (int under = std::max(0, f - framesLookedBack); under < f && packing == Packing::smallest; ++under) {
            if (depth[under] >= deepestOver) continue;
            std::vector<std::uint8_t> over =
                frameRecord(bytes, frameBytes, data + static_cast<std::size_t>(under) * frameBytes, f - under);
            std::size_t weight = over.size() * 100 + static_cast<std::size_t>(depth[under]) * deeperPassPercent * alone;
            if (over.size() * 100 < alone * (100 - savingPercent) && weight < bestWeight) {
                best = std::move(over);
                bestWeight = weight;
                depth[f] = depth[under] + 1;
            }
        }
        appendRecord(packed, best.data(), best.size());
        fits = best.size() < 0x8000 && packed.bytes.size() < plain.size();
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
