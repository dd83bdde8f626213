#include "titleScreen.h"

#include <algorithm>

namespace {

// How many earlier screens a slide is looked for in.
constexpr std::size_t remembered = 240;

int litCount(const Screen& screen) { return static_cast<int>(std::count(screen.begin(), screen.end(), 1)); }

}  // namespace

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
}

void TitleFinder::timeIs(std::uint64_t cycle)
{
    if (found_ || judged_ || cycle - shownSince_ < stillCycles_) return;
    judged_ = true;
    if (blank(shown_)) return;
    const int lit = litCount(shown_);
    for (const Screen& earlier : before_)
        if (litCount(earlier) == lit && slid(earlier, shown_)) return;
    found_ = true;
    title_ = shown_;
    titleSince_ = shownSince_;
}

const Screen& TitleFinder::title() const
{
    if (found_) return title_;
    return blank(shown_) ? lastPicture_ : shown_;
}

std::uint64_t TitleFinder::since() const
{
    if (found_) return titleSince_;
    return blank(shown_) ? lastPictureSince_ : shownSince_;
}
