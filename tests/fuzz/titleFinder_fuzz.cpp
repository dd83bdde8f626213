// The title finder, on screens a game could send in any order and at any
// pace: it ends; a title once found stays what it is until it is passed
// over; it was shown when the finder says; and the screen it offers is one
// the game sent.
//
// Each step of the input is a byte and what it takes: 0 a blank screen, 1
// pixels flipped (a count, then two bytes each), 2 the screen shifted (two
// bytes, -8..7 each way), 3 the screen inverted, 4 the same screen again, 5
// time passes (a byte of frames), 6 the title passed over. Screens are sent
// a frame (1/62.5 s) apart.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "titleScreen.h"

namespace {

constexpr std::uint64_t frame = 16000000 / 62;
constexpr std::uint64_t halfSecond = 8000000;

Screen shifted(const Screen& screen, int dx, int dy)
{
    Screen moved{};
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            const int fx = x - dx, fy = y - dy;
            if (fx >= 0 && fy >= 0 && fx < screenWidth && fy < screenHeight)
                moved[static_cast<std::size_t>(y * screenWidth + x)] = screen[static_cast<std::size_t>(fy * screenWidth + fx)];
        }
    return moved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TitleFinder finder(halfSecond);
    Screen screen{};
    std::set<Screen> sent;
    std::uint64_t now = 0;
    bool found = false;
    Screen title{};
    std::uint64_t since = 0;
    for (std::size_t at = 0; at < size;) {
        const int step = data[at++] % 7;
        auto next = [&]() -> int { return at < size ? data[at++] : 0; };
        switch (step) {
        case 0:
            screen.fill(0);
            break;
        case 1:
            for (int n = next() % 64; n > 0; --n) {
                const int x = next() % screenWidth, y = next() % screenHeight;
                screen[static_cast<std::size_t>(y * screenWidth + x)] ^= 1;
            }
            break;
        case 2: {
            const int dx = next() % 16 - 8, dy = next() % 16 - 8;
            screen = shifted(screen, dx, dy);
            break;
        }
        case 3:
            for (std::uint8_t& p : screen) p ^= 1;
            break;
        case 5:
            now += static_cast<std::uint64_t>(next()) * frame;
            finder.timeIs(now);
            break;
        case 6:
            if (finder.found()) {
                finder.passOver(now);
                found = false;
            }
            break;
        default:
            break;
        }
        if (step <= 4) {
            now += frame;
            finder.sent(screen, now);
            sent.insert(screen);
        }
        if (found) {
            // A title found stays found, the same screen from the same time.
            if (!finder.found() || finder.title() != title || finder.since() != since) std::abort();
        } else if (finder.found()) {
            found = true;
            title = finder.title();
            since = finder.since();
            if (finder.kind() == TitleKind::fallback || !finder.tookLike(title)) std::abort();
        }
        // A still title is taken like the screens nearly the same as it.
        if (finder.kind() == TitleKind::still &&
            finder.tookLike(screen) != TitleFinder::nearlySame(finder.title(), screen))
            std::abort();
        if (finder.since() > now) std::abort();
        if (finder.anyPicture() && !sent.count(finder.title())) std::abort();
    }
    return 0;
}
