#include "titleScreen.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Bits = TitleFinder::Bits;

// How many earlier screens a slide is looked for in.
constexpr std::size_t remembered = 240;
// The most screens a window keeps: a game that changes its screen more
// often than this in half a second shows no title in it.
constexpr std::size_t windowScreens = 512;
// How far a screen is looked for moved from the one before, each way.
constexpr int reach = 4;
// A moving title holds this many fifths of the lit pixels of its window's
// most lit screen; a third when its animation loops in place.
constexpr int heldFifths = 3;

int litCount(const Screen& screen) { return static_cast<int>(std::count(screen.begin(), screen.end(), 1)); }

// The bits set in a word. Without the instruction for it (the x86-64 baseline
// lacks it), GCC calls a library function per word, a fifth of a run that
// compares screens against many splashes: counted here in the word instead.
int bitCount(std::uint64_t word)
{
#if defined(__POPCNT__) || defined(__wasm__)
    return __builtin_popcountll(word);
#else
    word -= (word >> 1) & 0x5555555555555555u;
    word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
    word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int>((word * 0x0101010101010101u) >> 56);
#endif
}
// The place of the lowest bit set in a word that is not 0.
int lowestBit(std::uint64_t word) { return bitCount((word & (~word + 1)) - 1); }
// The pixel of bit `bit` of word `w` (a word is 64 pixels of a row).
std::size_t pixelOf(std::size_t w, int bit) { return w * 64 + static_cast<std::size_t>(bit); }

}  // namespace

Bits TitleFinder::bitsOf(const Screen& screen)
{
    Bits bits{};
    for (std::size_t w = 0; w < bits.size(); ++w) {
        std::uint64_t word = 0;
        for (int x = 0; x < 64; ++x) word |= std::uint64_t{screen[pixelOf(w, x)] != 0} << x;
        bits[w] = word;
    }
    return bits;
}

namespace {

Screen screenOf(const Bits& bits)
{
    Screen screen{};
    for (std::size_t w = 0; w < bits.size(); ++w)
        for (int x = 0; x < 64; ++x) screen[pixelOf(w, x)] = (bits[w] >> x) & 1;
    return screen;
}

int bitCount(const Bits& bits)
{
    int n = 0;
    for (std::uint64_t word : bits) n += bitCount(word);
    return n;
}

// TitleFinder::nearlySame, a word of pixels at a time. Of the pixels lit in
// either, (lit in a + lit in b + differing) / 2, at most one in 32 differs:
// 63 * differing <= lit in a + lit in b. The pixels differing are at least
// the bands' counts apart, so screens far apart in them are not compared.
bool nearlySameCounted(const TitleFinder::Counted& a, const TitleFinder::Counted& b)
{
    const int most = (a.lit + b.lit) / 63;
    int differ = 0;
    for (std::size_t band = 0; band < a.bands.size(); ++band) differ += std::abs(a.bands[band] - b.bands[band]);
    if (differ > most) return false;
    differ = 0;
    for (std::size_t w = 0; w < a.bits.size() && differ <= most; ++w) differ += bitCount(a.bits[w] ^ b.bits[w]);
    return differ <= most;
}

// Row y of `bits` with its picture moved right by dx (left when negative):
// low and high words.
void rowMoved(const Bits& bits, int y, int dx, std::uint64_t& low, std::uint64_t& high)
{
    const std::uint64_t l = bits[static_cast<std::size_t>(2 * y)], h = bits[static_cast<std::size_t>(2 * y + 1)];
    if (dx == 0) {
        low = l;
        high = h;
    } else if (dx >= 128 || dx <= -128) {
        low = high = 0;
    } else if (dx >= 64) {
        low = 0;
        high = l << (dx - 64);
    } else if (dx > 0) {
        low = l << dx;
        high = (h << dx) | (l >> (64 - dx));
    } else if (dx <= -64) {
        low = h >> (-dx - 64);
        high = 0;
    } else {
        low = (l >> -dx) | (h << (64 + dx));
        high = h >> -dx;
    }
}

// The picture of `bits` moved right by dx and down by dy.
Bits moved(const Bits& bits, int dx, int dy)
{
    Bits out{};
    for (int y = 0; y < screenHeight; ++y) {
        const int from = y - dy;
        if (from < 0 || from >= screenHeight) continue;
        rowMoved(bits, from, dx, out[static_cast<std::size_t>(2 * y)], out[static_cast<std::size_t>(2 * y + 1)]);
    }
    return out;
}

// How many pixels `after` differs in from `before` moved by dx, dy; any
// number from `enough` on when it is as many.
int differenceMoved(const Bits& before, const Bits& after, int dx, int dy, int enough)
{
    int n = 0;
    for (int y = 0; y < screenHeight && n < enough; ++y) {
        std::uint64_t low = 0, high = 0;
        const int from = y - dy;
        if (from >= 0 && from < screenHeight) rowMoved(before, from, dx, low, high);
        n += bitCount(low ^ after[static_cast<std::size_t>(2 * y)]) +
             bitCount(high ^ after[static_cast<std::size_t>(2 * y + 1)]);
    }
    return n;
}

// Whether `after` is `before` moved (by dx, dy, up to `reach` each way):
// moved, it differs in less than half the pixels it differs in in place.
bool motion(const Bits& before, const Bits& after, int& dx, int& dy)
{
    const int inPlace = differenceMoved(before, after, 0, 0, screenWidth * screenHeight);
    int best = (inPlace + 1) / 2;  // a shift must do better than this
    bool found = false;
    for (int distance = 1; distance <= 2 * reach; ++distance)
        for (int y = -reach; y <= reach; ++y)
            for (int x = -reach; x <= reach; ++x) {
                if (std::abs(x) + std::abs(y) != distance) continue;
                const int difference = differenceMoved(before, after, x, y, best);
                if (difference < best) {
                    best = difference;
                    dx = x;
                    dy = y;
                    found = true;
                }
            }
    return found;
}

}  // namespace

TitleFinder::TitleFinder(std::uint64_t stillCycles) : stillCycles_(stillCycles)
{
    window_.push_back({bitsOf(shown_), 0, 0});
}

bool TitleFinder::blank(const Screen& screen)
{
    return std::all_of(screen.begin(), screen.end(), [&](std::uint8_t p) { return p == screen[0]; });
}

bool TitleFinder::slid(const Screen& earlier, const Screen& later)
{
    for (int shift = -(screenHeight - 1); shift < screenHeight; ++shift) {
        if (shift == 0) continue;
        bool same = true;
        for (int y = 0; y < screenHeight && same; ++y) {
            const int from = y - shift;
            for (int x = 0; x < screenWidth && same; ++x) {
                const std::uint8_t was = (from >= 0 && from < screenHeight)
                                             ? earlier[static_cast<std::size_t>(from * screenWidth + x)]
                                             : 0;
                same = was == later[static_cast<std::size_t>(y * screenWidth + x)];
            }
        }
        if (same) return true;
    }
    return false;
}

bool TitleFinder::cut(const Screen& before, const Screen& after)
{
    return cut(bitsOf(before), bitsOf(after));
}

bool TitleFinder::cut(const Bits& a, const Bits& b)
{
    const int litBefore = bitCount(a), litAfter = bitCount(b);
    const int most = std::max(litBefore, litAfter);
    if (most == 0 || a == b) return false;
    // No placement holds more than the less lit has (a blink to blank holds
    // none of it).
    if (3 * std::min(litBefore, litAfter) < most) return true;
    // In place first: most screens after another are the same picture,
    // and any one placement holding a third of it is enough.
    auto holds = [&](int dx, int dy) {
        const Bits shifted = moved(a, dx, dy);
        int n = 0;
        for (std::size_t w = 0; w < b.size(); ++w) n += bitCount(shifted[w] & b[w]);
        return 3 * n >= most;
    };
    if (holds(0, 0)) return false;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if ((dx != 0 || dy != 0) && holds(dx, dy)) return false;
    return true;
}

TitleFinder::Counted TitleFinder::countedOf(const Bits& bits)
{
    Counted counted{bits};
    constexpr std::size_t bandWords = 2 * 8;
    for (std::size_t w = 0; w < bits.size(); ++w) counted.bands[w / bandWords] += bitCount(bits[w]);
    for (int band : counted.bands) counted.lit += band;
    return counted;
}

bool TitleFinder::nearlySame(const Screen& a, const Screen& b)
{
    return nearlySameCounted(countedOf(bitsOf(a)), countedOf(bitsOf(b)));
}

void TitleFinder::sent(const Screen& screen, std::uint64_t cycle)
{
    timeIs(cycle);
    if (screen == shown_) return;
    before_.push_back(shown_);
    if (before_.size() > remembered) before_.pop_front();
    shown_ = screen;
    shownSince_ = cycle;
    judged_ = false;
    if (!blank(screen)) {
        anyPicture_ = true;
        lastPicture_ = screen;
        lastPictureSince_ = cycle;
    }
    if (found()) return;

    Shown now{bitsOf(screen), cycle, litCount(screen)};
    const Shown& last = window_.back();
    int dx = 0, dy = 0;
    now.moved = motion(last.bits, now.bits, dx, dy);
    now.x = last.x + dx;
    now.y = last.y + dy;
    for (std::size_t i = 0; i < now.bits.size(); ++i) {
        now.lights = now.lights || (now.bits[i] & ~last.bits[i]) != 0;
        now.putsOut = now.putsOut || (last.bits[i] & ~now.bits[i]) != 0;
    }
    for (auto earlier = window_.rbegin(); earlier != window_.rend() && !now.again; ++earlier)
        if (earlier->bits == now.bits) {
            now.again = true;
            now.againOf = earlier->since;
        }
    window_.push_back(now);
    if (window_.size() > windowScreens) window_.pop_front();
}

void TitleFinder::timeIs(std::uint64_t cycle)
{
    if (found()) return;
    lookForStill(cycle);
    if (!found()) lookForMoving(cycle);
}

void TitleFinder::lookForStill(std::uint64_t cycle)
{
    if (judged_ || cycle - std::max(shownSince_, lookFrom_) < stillCycles_) return;
    judged_ = true;
    if (blank(shown_)) return;
    const int lit = litCount(shown_);
    for (const Screen& earlier : before_)
        if (litCount(earlier) == lit && slid(earlier, shown_)) return;
    kind_ = TitleKind::still;
    title_ = shown_;
    titleSince_ = shownSince_;
    taken_.assign(1, countedOf(bitsOf(shown_)));
}

void TitleFinder::lookForMoving(std::uint64_t cycle)
{
    // With no time to stay still for, every screen is still at once.
    if (stillCycles_ == 0 || cycle < lookFrom_ + stillCycles_) return;
    const std::uint64_t from = cycle - stillCycles_;
    while (window_.size() > 1 && window_[1].since <= from) window_.pop_front();
    // The window: the screen shown at its start, then changes in each half.
    if (window_.size() < 3 || window_.front().since > from) return;

    bool lights = false, putsOut = false, anyMoved = false, loops = false, early = false, late = false;
    int mostLit = 0;
    for (std::size_t i = 0; i < window_.size(); ++i) {
        const Shown& shown = window_[i];
        if (shown.lit == 0 || shown.lit == screenWidth * screenHeight) return;  // blank
        mostLit = std::max(mostLit, shown.lit);
        if (i == 0) continue;
        if (shown.since <= from + stillCycles_ / 2)
            early = true;
        else
            late = true;
        lights = lights || shown.lights;
        putsOut = putsOut || shown.putsOut;
        anyMoved = anyMoved || shown.moved;
        loops = loops || (shown.again && shown.againOf >= window_.front().since);
    }
    if (!early || !late || !lights || !putsOut) return;
    if (anyMoved) {
        // A bounce turns back in one direction or the other; a slide or a
        // scroll does not.
        bool turned = false;
        int wayX = 0, wayY = 0;
        for (std::size_t i = 1; i < window_.size() && !turned; ++i) {
            const int stepX = window_[i].x - window_[i - 1].x, stepY = window_[i].y - window_[i - 1].y;
            turned = (stepX != 0 && wayX != 0 && (stepX > 0) != (wayX > 0)) ||
                     (stepY != 0 && wayY != 0 && (stepY > 0) != (wayY > 0));
            if (stepX != 0) wayX = stepX;
            if (stepY != 0) wayY = stepY;
        }
        if (!turned) return;
    }

    // The pixels of the latest screen every screen of the window shows, in
    // place or where the motion took them.
    const Shown& latest = window_.back();
    Bits held = latest.bits;
    for (const Shown& shown : window_) {
        if (shown.x == latest.x && shown.y == latest.y) {
            for (std::size_t i = 0; i < held.size(); ++i) held[i] &= shown.bits[i];
        } else {
            const Bits followed = moved(shown.bits, latest.x - shown.x, latest.y - shown.y);
            for (std::size_t i = 0; i < held.size(); ++i) held[i] &= shown.bits[i] | followed[i];
        }
    }
    const int heldCount = bitCount(held);
    if (loops && !anyMoved ? 3 * heldCount < mostLit : 5 * heldCount < heldFifths * mostLit) return;

    // The most typical screen: how long (in 1/4096 of the window) each pixel
    // was lit, then each screen scored by the squares of its lit pixels'.
    std::vector<std::uint32_t> litFor(static_cast<std::size_t>(screenWidth * screenHeight), 0);
    for (std::size_t i = 0; i < window_.size(); ++i) {
        const std::uint64_t start = std::max(window_[i].since, from);
        const std::uint64_t end = i + 1 < window_.size() ? window_[i + 1].since : cycle;
        const auto share = static_cast<std::uint32_t>((end - start) * 4096 / stillCycles_);
        for (std::size_t w = 0; w < window_[i].bits.size(); ++w)
            for (std::uint64_t word = window_[i].bits[w]; word != 0; word &= word - 1)
                litFor[pixelOf(w, lowestBit(word))] += share;
    }
    std::size_t typical = 0;
    std::uint64_t bestScore = 0;
    for (std::size_t i = 0; i < window_.size(); ++i) {
        std::uint64_t score = 0;
        for (std::size_t w = 0; w < window_[i].bits.size(); ++w)
            for (std::uint64_t word = window_[i].bits[w]; word != 0; word &= word - 1) {
                const std::uint64_t lit = litFor[pixelOf(w, lowestBit(word))];
                score += lit * lit;
            }
        if (i == 0 || score > bestScore) {
            bestScore = score;
            typical = i;
        }
    }
    kind_ = TitleKind::moving;
    title_ = screenOf(window_[typical].bits);
    titleSince_ = window_[typical].since;
    taken_.clear();
    for (const Shown& shown : window_) taken_.push_back(countedOf(shown.bits));
}

bool TitleFinder::tookLike(const Screen& screen) const
{
    return found() && tookLike(countedOf(bitsOf(screen)));
}

bool TitleFinder::tookLike(const Counted& screen) const
{
    return found() && std::any_of(taken_.begin(), taken_.end(),
                                  [&screen](const Counted& taken) { return nearlySameCounted(taken, screen); });
}

void TitleFinder::passOver(std::uint64_t cycle)
{
    kind_ = TitleKind::fallback;
    judged_ = false;
    lookFrom_ = cycle;
    taken_.clear();
    Shown now{bitsOf(shown_), cycle, litCount(shown_)};
    window_.assign(1, now);
}

const Screen& TitleFinder::title() const
{
    if (found()) return title_;
    return blank(shown_) ? lastPicture_ : shown_;
}

std::uint64_t TitleFinder::since() const
{
    if (found()) return titleSince_;
    return blank(shown_) ? lastPictureSince_ : shownSince_;
}
