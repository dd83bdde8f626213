#include "coverDecision.h"

#include <algorithm>
#include <cstdio>

#include "coverChoice.h"

namespace {

// The least share of a cover in clear shapes for it to show a screen of
// the game rather than specks.
constexpr double screenReads = 0.5;

struct Judged {
    CoverClass is = CoverClass::none;
    std::string what;  // what it is, as the line says it
    CoverClarity clarity;
};

// A cover that is none of the better classes: why.
Judged other(const CoverReading& reading, const CoverClarity& clarity)
{
    if (reading.nearlyBlank()) return {CoverClass::other, "nearly blank", clarity};
    if (reading.textOnly) return {CoverClass::other, "text that names nothing", clarity};
    return {CoverClass::other, "broken into specks", clarity};
}

Judged judgeScreen(const CoverCandidates& c)
{
    const CoverReading reading = readCover(c.screenLit);
    if (c.titleFound && reading.showsName()) return {CoverClass::titleScreen, "its title screen, showing the game's name", reading.clarity};
    if (reading.nearlyBlank() || reading.textOnly || reading.clarity.score() < screenReads) return other(reading, reading.clarity);
    return {CoverClass::gameScreen, "a screen of the game", reading.clarity};
}

Judged judgePicture(const CoverCandidates& c)
{
    if (c.pictureIsCover) return {CoverClass::coverPicture, "the folder's cover picture", {}};
    const CoverReading reading = readCover(c.pictureLit);
    if (reading.nearlyBlank() || reading.textOnly) return other(reading, reading.clarity);
    if (c.pictureIsScreen)
        return reading.clarity.score() < screenReads ? other(reading, reading.clarity)
                                                     : Judged{CoverClass::gameScreen, "a screen of the game", reading.clarity};
    if (reading.clarity.score() < artReads) return other(reading, reading.clarity);
    return {CoverClass::gameArt, "art made for the game", reading.clarity};
}

std::string classSaid(const Judged& judged)
{
    return "class " + std::to_string(static_cast<int>(judged.is)) + ", " + judged.what;
}

CoverDecision take(CoverDecision::Take what, const std::string& from, const Judged& judged, const std::string& because = "")
{
    return {what, judged.is, "cover from " + from + " (" + classSaid(judged) + (because.empty() ? "" : "; " + because) + ")"};
}

}  // namespace

CoverDecision decideCover(CoverSource covers, const CoverCandidates& c)
{
    using Take = CoverDecision::Take;
    const bool judged = covers == CoverSource::best;
    auto plain = [](Take what, const std::string& from, const std::string& because = "") {
        return CoverDecision{what, CoverClass::none, "cover from " + from + (because.empty() ? "" : " (" + because + ")")};
    };
    if (c.picture.empty()) {
        if (c.shown) return judged ? take(Take::screen, c.screenFrom, judgeScreen(c)) : plain(Take::screen, c.screenFrom);
        if (c.ran) return {Take::none, CoverClass::none, (covers != CoverSource::game ? "no picture, and " : "") + c.why + ": listed without a cover"};
        return {Take::none, CoverClass::none, "no picture: listed without a cover"};
    }
    if (!judged) return plain(Take::picture, c.picture);
    const Judged picture = judgePicture(c);
    if (picture.is == CoverClass::coverPicture || !c.ran) return take(Take::picture, c.picture, picture);
    if (!c.shown) return take(Take::picture, c.picture, picture, c.why);
    const Judged screen = judgeScreen(c);
    const std::string overPicture = "over " + c.picture + ", " + classSaid(picture);
    const std::string overScreen = std::string("over its ") + (c.titleFound ? "title screen" : "screen") + ", " + classSaid(screen);
    if (screen.is < picture.is) return take(Take::screen, c.screenFrom, screen, overPicture);
    if (picture.is < screen.is) return take(Take::picture, c.picture, picture, overScreen);
    // The same class: the game's own screen before a picture of it, but
    // where neither shows anything much, the one that reads better.
    if (screen.is == CoverClass::gameScreen) return take(Take::screen, c.screenFrom, screen, overPicture + ": the game's own screen first");
    char figures[64];
    std::snprintf(figures, sizeof figures, ": %.0f%% against %.0f%% in clear shapes",
                  100 * std::max(picture.clarity.score(), screen.clarity.score()),
                  100 * std::min(picture.clarity.score(), screen.clarity.score()));
    if (screen.clarity.score() > picture.clarity.score()) return take(Take::screen, c.screenFrom, screen, overPicture + figures);
    return take(Take::picture, c.picture, picture, overScreen + figures);
}
