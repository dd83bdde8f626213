#include "coverDecision.h"

#include <algorithm>
#include <cstdio>

#include "coverChoice.h"

namespace {

CoverDecision take(CoverDecision::Take what, const std::string& from, const std::string& because = "")
{
    return {what, "cover from " + from + (because.empty() ? "" : " (" + because + ")")};
}

}  // namespace

CoverDecision decideCover(CoverSource covers, const CoverCandidates& c)
{
    using Take = CoverDecision::Take;
    if (c.picture.empty()) {
        if (c.shown) return take(Take::screen, c.screenFrom);
        if (c.ran) return {Take::none, (covers != CoverSource::game ? "no picture, and " : "") + c.why + ": listed without a cover"};
        return {Take::none, "no picture: listed without a cover"};
    }
    if (covers == CoverSource::picture) return take(Take::picture, c.picture);
    if (c.pictureIsCover) return take(Take::picture, c.picture, "the folder's cover picture");
    if (!c.ran) return take(Take::picture, c.picture);
    if (c.pictureIsScreen) {
        if (c.shown && c.titleFound) return take(Take::screen, c.screenFrom, "the title screen before " + c.picture + ", a screen of the game");
        return take(Take::picture, c.picture, "a screen of the game");
    }
    if (!c.shown) return take(Take::picture, c.picture, c.why);
    if (!c.titleFound) return take(Take::picture, c.picture, "its game held no title screen");

    // Art made for the game against its title screen: the one that reads better.
    const CoverClarity ofPicture = coverClarity(c.pictureLit), ofScreen = coverClarity(c.screenLit);
    char figures[64];
    std::snprintf(figures, sizeof figures, "%.0f%% against %.0f%% in clear shapes", 100 * std::max(ofPicture.score(), ofScreen.score()),
                  100 * std::min(ofPicture.score(), ofScreen.score()));
    if (ofScreen.score() > ofPicture.score()) return take(Take::screen, c.screenFrom, "clearer than " + c.picture + ": " + figures);
    return take(Take::picture, c.picture, "clearer than its title screen: " + std::string(figures));
}
