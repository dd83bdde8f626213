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
    void number(unsigned n)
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

int numberBits(unsigned n)
{
    int top = 0;
    while ((n >> (top + 1)) != 0) ++top;
    return 2 * top + 1;
}

int offsetBitsCost(std::size_t offset, int low) { return numberBits(static_cast<unsigned>(((offset - 1) >> low) + 1)) + low; }

// Literal runs longer than this are cut by a copy; they are rare in art and
// this keeps large frames quick to pack.
constexpr std::size_t longestLiteralRun = 1024;

enum Kind : std::uint8_t { start, literals, lastOffsetCopy, newOffsetCopy };

// The cheapest way found to reach a position, ending in literals (0) or a
// copy (1).
struct Step {
    int cost = INT_MAX;
    std::size_t offset = 1;  // the last offset at this point
    std::size_t from = 0;    // the position the token began at
    std::uint8_t fromState = 0;
    Kind kind = start;
};

}  // namespace

std::vector<std::uint8_t> packFrame(const std::uint8_t* bytes, std::size_t size, int offsetBits)
{
    // Cheapest path over (position, last token) in bits; the last offset
    // rides along with the path that reached a state first at its cost.
    std::vector<Step> state[2] = {std::vector<Step>(size + 1), std::vector<Step>(size + 1)};
    state[1][0].cost = -1;  // the first literal run needs no flag
    auto reach = [&](std::size_t at, int s, int cost, std::size_t offset, std::size_t from, int fromState, Kind kind) {
        Step& step = state[s][at];
        if (cost >= step.cost) return;
        step = {cost, offset, from, static_cast<std::uint8_t>(fromState), kind};
    };
    auto common = [&](std::size_t at, std::size_t offset) {
        std::size_t n = 0;
        while (at + n < size && bytes[at + n] == bytes[at + n - offset]) ++n;
        return n;
    };
    for (std::size_t i = 0; i < size; ++i) {
        const Step& afterCopy = state[1][i];
        const Step& afterLiterals = state[0][i];
        if (afterCopy.cost != INT_MAX) {
            std::size_t most = std::min(size - i, longestLiteralRun);
            for (std::size_t k = 1; k <= most; ++k)
                reach(i + k, 0, afterCopy.cost + 1 + numberBits(static_cast<unsigned>(k)) + 8 * static_cast<int>(k),
                      afterCopy.offset, i, 1, literals);
        }
        if (i == 0) continue;
        if (afterLiterals.cost != INT_MAX) {
            std::size_t n = common(i, afterLiterals.offset);
            for (std::size_t len = 1; len <= n; ++len)
                reach(i + len, 1, afterLiterals.cost + 1 + numberBits(static_cast<unsigned>(len)), afterLiterals.offset, i, 0,
                      lastOffsetCopy);
        }
        int fromState = afterLiterals.cost <= afterCopy.cost ? 0 : 1;
        int base = state[fromState][i].cost;
        if (base == INT_MAX) continue;
        // Offsets cost no less as they grow: a farther one is worth taking
        // only for a longer copy than every nearer one gives.
        std::size_t longest = 1;
        for (std::size_t offset = 1; offset <= i && i + longest < size; ++offset) {
            if (bytes[i + longest] != bytes[i + longest - offset]) continue;
            std::size_t n = common(i, offset);
            if (n <= longest) continue;
            int cost = base + 1 + offsetBitsCost(offset, offsetBits);
            for (std::size_t len = std::max<std::size_t>(2, longest + 1); len <= n; ++len)
                reach(i + len, 1, cost + numberBits(static_cast<unsigned>(len - 1)), offset, i, fromState, newOffsetCopy);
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
    std::vector<std::uint8_t> out;
    PackWriter write(out);
    Kind last = start;
    for (const Token& token : tokens) {
        switch (token.kind) {
        case literals:
            if (last != start) write.bit(0);
            write.number(static_cast<unsigned>(token.length));
            for (std::size_t i = 0; i < token.length; ++i) write.byte(bytes[token.at + i]);
            break;
        case lastOffsetCopy:
            write.bit(0);
            write.number(static_cast<unsigned>(token.length));
            break;
        case newOffsetCopy: {
            write.bit(1);
            std::size_t value = token.offset - 1;
            write.number(static_cast<unsigned>((value >> offsetBits) + 1));
            for (int b = offsetBits - 1; b >= 0; --b) write.bit((value >> b) & 1u);
            write.number(static_cast<unsigned>(token.length - 1));
            break;
        }
        case start:
            break;
        }
        last = token.kind;
    }
    return out;
}

PackedSprite packSprite(const std::vector<std::uint8_t>& plain, int frames, bool interleaved)
{
    const std::size_t frameBytes = frames > 0 ? (plain.size() - 2) / static_cast<std::size_t>(frames) : 0;
    const std::uint8_t header[2] = {plain[0], plain[1]};
    std::uint8_t oneFrame = frames == 1 ? SPRITE_FORM_ONE_FRAME : 0;
    std::uint8_t interleave = interleaved ? SPRITE_FORM_INTERLEAVED : 0;

    PackedSprite best;
    best.stored = true;
    best.bytes.assign(plain.begin(), plain.end());
    best.bytes.insert(best.bytes.begin() + 2, static_cast<std::uint8_t>(SPRITE_FORM_STORED | oneFrame | interleave));
    for (int f = 0; f <= frames; ++f) best.frames.push_back(3 + f * frameBytes);
    std::size_t plainSize = plain.size();
    for (int low = 0; low <= SPRITE_FORM_OFFSET_BITS && frameBytes > 0; ++low) {
        std::vector<std::uint8_t> packed = {header[0], header[1], static_cast<std::uint8_t>(oneFrame | interleave | low)};
        std::vector<std::size_t> starts;
        bool complete = true;
        for (int f = 0; f < frames && complete; ++f) {
            starts.push_back(packed.size());
            std::vector<std::uint8_t> frame = packFrame(plain.data() + 2 + f * frameBytes, frameBytes, low);
            if (!oneFrame) {
                if (frame.size() >= 0x8000) complete = false;
                if (frame.size() >= 0x80) packed.push_back(static_cast<std::uint8_t>(0x80 | (frame.size() >> 8)));
                packed.push_back(static_cast<std::uint8_t>(frame.size()));
            }
            packed.insert(packed.end(), frame.begin(), frame.end());
            complete = complete && packed.size() < plainSize;
        }
        if (complete && (best.stored || packed.size() < best.bytes.size())) {
            starts.push_back(packed.size());
            best.bytes = std::move(packed);
            best.frames = std::move(starts);
            best.stored = false;
        }
    }

    // What the device will unpack, checked here.
    std::vector<std::uint8_t> frame(frameBytes);
    for (int f = 0; f < frames; ++f) {
        spriteUnpack(best.bytes.data(), static_cast<unsigned>(f), frame.data());
        if (!std::equal(frame.begin(), frame.end(), plain.begin() + 2 + f * frameBytes))
            throw std::logic_error("a packed frame does not unpack to its bytes");
    }
    return best;
}
