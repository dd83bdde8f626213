#include "autoFrame.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A region of a picture seen as a picture of its own.
struct View {
    const unsigned char* rgba;
    int width, height;
    std::size_t stride;  // pixels from one row to the next
    const unsigned char* at(int x, int y) const { return rgba + (static_cast<std::size_t>(y) * stride + x) * 4; }
};

// Every fully transparent pixel is one colour, whatever its stored colour.
bool sameColour(const unsigned char* a, const unsigned char* b)
{
    if (a[3] == 0 || b[3] == 0) return a[3] == b[3];
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// A pixel laid over the background, as 0xRRGGBB.
std::uint32_t overBackground(const unsigned char* p, Background background)
{
    const int ground = background == Background::white ? 255 : 0, alpha = p[3];
    std::uint32_t colour = 0;
    for (int c = 0; c < 3; ++c) {
        const int value = alpha == 255 ? p[c] : (p[c] * alpha + ground * (255 - alpha) + 127) / 255;
        colour = colour << 8 | static_cast<std::uint32_t>(value);
    }
    return colour;
}

// The luminance of a colour in its stored coding, 0 to 1.
float storedLuminance(std::uint32_t colour)
{
    return (0.2126f * (colour >> 16 & 255) + 0.7152f * (colour >> 8 & 255) + 0.0722f * (colour & 255)) / 255.0f;
}

PictureRegion trimmedOnce(const View& view)
{
    const int w = view.width, h = view.height;
    const PictureRegion whole{0, 0, w, h};
    const unsigned char* corner = view.at(0, 0);
    if (!sameColour(corner, view.at(w - 1, 0)) || !sameColour(corner, view.at(0, h - 1)) ||
        !sameColour(corner, view.at(w - 1, h - 1)))
        return whole;
    auto plainRow = [&](int y, int left, int right) {
        for (int x = left; x < right; ++x)
            if (!sameColour(corner, view.at(x, y))) return false;
        return true;
    };
    auto plainColumn = [&](int x, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            if (!sameColour(corner, view.at(x, y))) return false;
        return true;
    };
    int top = 0, bottom = h, left = 0, right = w;
    while (top < h && plainRow(top, 0, w)) ++top;
    if (top == h) return whole;
    while (plainRow(bottom - 1, 0, w)) --bottom;
    while (plainColumn(left, top, bottom)) ++left;
    while (plainColumn(right - 1, top, bottom)) --right;
    return {left, top, right - left, bottom - top};
}

// Whether the view is art of two colours (or one), `colour` one of them.
bool twoToneWith(const View& view, const unsigned char* colour)
{
    const unsigned char* other = nullptr;
    bool has = false;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x) {
            const unsigned char* p = view.at(x, y);
            if (sameColour(colour, p))
                has = true;
            else if (other == nullptr)
                other = p;
            else if (!sameColour(other, p))
                return false;
        }
    return has;
}

// The margins cut away, one within another (a frame around bars, a ground
// around a frame), and the colour of the innermost one.
struct Margins {
    PictureRegion inside;
    const unsigned char* ground = nullptr;  // a pixel of the innermost margin; none cut: null
};

// The colour, of two, of the largest piece of one colour (joined through
// sides) in `inside` with a ring of one pixel of `ring`'s colour around it:
// what the art's pieces lie in. Null when `inside` holds a third colour.
const unsigned char* surroundingColour(const View& inside, const unsigned char* ring)
{
    const int w = inside.width + 2, h = inside.height + 2;
    auto colourAt = [&](int x, int y) {
        return x == 0 || y == 0 || x == w - 1 || y == h - 1 ? ring : inside.at(x - 1, y - 1);
    };
    std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
    std::vector<int> stack;
    const unsigned char* best = ring;
    long bestSize = 0;
    for (int start = 0; start < w * h; ++start) {
        if (seen[static_cast<std::size_t>(start)]) continue;
        const unsigned char* colour = colourAt(start % w, start / w);
        long size = 0;
        stack.assign(1, start);
        seen[static_cast<std::size_t>(start)] = 1;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++size;
            const int x = at % w, y = at / w;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int index = n[1] * w + n[0];
                if (seen[static_cast<std::size_t>(index)] || !sameColour(colourAt(n[0], n[1]), colour)) continue;
                seen[static_cast<std::size_t>(index)] = 1;
                stack.push_back(index);
            }
        }
        if (size > bestSize) {
            bestSize = size;
            best = colour;
        }
    }
    return best;
}

// Margins are cut one within another until the art's own ground is cut: a
// margin of one of the two colours of two-tone art inside it. What lies
// within that ground is art, however it looks: a box's outline, the band
// of a banner, a bar along its edge. Which of its two colours is the
// ground: the one directly around the art, inside any frames: the colour
// of the largest piece of one colour in the art with one line of that
// margin around it (a frame drawn along a screen's edge in its ink is a
// thin piece, the screen's ground within it a large one). However thick
// the margin, one line of it counts, so that a margin added outside it
// changes nothing.
Margins trimmed(const View& view)
{
    Margins margins{{0, 0, view.width, view.height}, nullptr};
    PictureRegion& region = margins.inside;
    PictureRegion peeled = region;
    for (;;) {
        const View outer{view.at(peeled.x, peeled.y), peeled.width, peeled.height, view.stride};
        const PictureRegion next = trimmedOnce(outer);
        if (next.width == peeled.width && next.height == peeled.height) break;
        const View inner{outer.at(next.x, next.y), next.width, next.height, view.stride};
        const unsigned char* colour = outer.at(0, 0);
        margins.ground = colour;
        region = {peeled.x + next.x, peeled.y + next.y, next.width, next.height};
        if (twoToneWith(inner, colour)) {
            margins.ground = surroundingColour(inner, colour);
            break;
        }
        peeled = region;
    }
    return margins;
}

bool blownUpBy(const View& view, int k)
{
    for (int y = 0; y < view.height; ++y) {
        const int blockY = y - y % k;
        for (int x = 0; x < view.width; ++x)
            if (!sameColour(view.at(x, y), view.at(x - x % k, blockY))) return false;
    }
    return true;
}

int factorOf(const View& view)
{
    const int common = std::gcd(view.width, view.height);
    for (int k = common; k >= 2; --k)
        if (common % k == 0 && blownUpBy(view, k)) return k;
    return 1;
}

// The art a blow-up by k shows: the top left pixel of each k x k block.
std::vector<unsigned char> artOf(const View& view, int k)
{
    const int aw = view.width / k, ah = view.height / k;
    std::vector<unsigned char> art(static_cast<std::size_t>(aw) * ah * 4);
    for (int y = 0; y < ah; ++y)
        for (int x = 0; x < aw; ++x)
            std::copy_n(view.at(x * k, y * k), 4, art.begin() + (static_cast<std::size_t>(y) * aw + x) * 4);
    return art;
}

// How much a run of one tone, `run` art pixels long, still reads when each
// display pixel shows `scale` of them: fully from one display pixel wide,
// not at all from half of one.
double readable(int run, int scale) { return std::clamp(2.0 * run / scale - 1.0, 0.0, 1.0); }

// The lengths of the runs of one tone each art pixel lies in, along its
// row and along its column.
void runLengths(const std::vector<std::uint8_t>& tone, int w, int h, std::vector<int>& across, std::vector<int>& down)
{
    across.assign(tone.size(), 0);
    down.assign(tone.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            const std::size_t row = static_cast<std::size_t>(y) * w;
            int end = x + 1;
            while (end < w && tone[row + end] == tone[row + x]) ++end;
            for (int i = x; i < end; ++i) across[row + i] = end - x;
            x = end;
        }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h;) {
            int end = y + 1;
            while (end < h && tone[static_cast<std::size_t>(end) * w + x] == tone[static_cast<std::size_t>(y) * w + x]) ++end;
            for (int i = y; i < end; ++i) down[static_cast<std::size_t>(i) * w + x] = end - y;
            y = end;
        }
}

// A part of the art: how much of it reads, and its corner.
struct Part {
    double score = -1.0;
    int x = 0, y = 0;
};

// Each art pixel's share of the runs that read at `scale`, along its row
// and its column: a run counts once in all, and reads when it and the runs
// beside it (a stroke and the gaps that part it from the next) come out at
// least a display pixel wide.
std::vector<double> readableShares(const std::vector<int>& across, const std::vector<int>& down, int w, int h, int scale)
{
    std::vector<double> shares(across.size(), 0.0);
    // One line of n pixels, `step` apart from `first`, its run lengths in `runs`.
    auto line = [&](const std::vector<int>& runs, std::size_t first, std::size_t step, int n) {
        double before = 1.0;  // how well the run before reads (none: no limit)
        for (int at = 0; at < n;) {
            const int length = runs[first + at * step];
            const int next = at + length;
            const double own = readable(length, scale), after = next < n ? readable(runs[first + next * step], scale) : 1.0;
            const double share = std::min({own, before, after}) / length;
            for (int i = at; i < next; ++i) shares[first + i * step] += share;
            before = own;
            at = next;
        }
    };
    for (int y = 0; y < h; ++y) line(across, static_cast<std::size_t>(y) * w, 1, w);
    for (int x = 0; x < w; ++x) line(down, static_cast<std::size_t>(x), static_cast<std::size_t>(w), h);
    return shares;
}

// The shapes of the art: its ink in 8-connected pieces (a letter, a
// sprite, a line), each with its box and how much of it reads, times its
// height.
struct Shape {
    int left, top, right, bottom;  // the box, right and bottom past it
    double reads;
};

std::vector<Shape> shapesOf(const std::vector<std::uint8_t>& ink, const std::vector<double>& shares, int w, int h)
{
    std::vector<Shape> shapes;
    std::vector<std::uint8_t> seen(ink.size(), 0);
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!ink[start] || seen[start]) continue;
        Shape shape{w, h, 0, 0, 0.0};
        seen[start] = 1;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back(), x = at % w, y = at / w;
            stack.pop_back();
            shape.left = std::min(shape.left, x);
            shape.top = std::min(shape.top, y);
            shape.right = std::max(shape.right, x + 1);
            shape.bottom = std::max(shape.bottom, y + 1);
            shape.reads += shares[at];
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy, next = ny * w + nx;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || !ink[next] || seen[next]) continue;
                    seen[next] = 1;
                    stack.push_back(next);
                }
        }
        // A person knows a picture by its large shapes (the logo, the
        // lettering of the title) more than by its small print.
        shape.reads *= shape.bottom - shape.top;
        shapes.push_back(shape);
    }
    return shapes;
}

// The best part of the art, ww x wh, shown at `scale`: where the shapes it
// holds whole read most (at a tie, the one nearest the middle). A shape the
// part cuts counts for nothing.
Part bestPart(const TwoToneArt& art, const std::vector<int>& across, const std::vector<int>& down, int ww, int wh,
              int scale)
{
    const int w = art.width, h = art.height, columns = w - ww + 1, rows = h - wh + 1;
    const std::vector<Shape> shapes = shapesOf(art.ink, readableShares(across, down, w, h, scale), w, h);
    // Each shape adds to the corners of the parts that hold it: a rectangle
    // of corners, added up through differences.
    std::vector<double> sums(static_cast<std::size_t>(columns + 1) * (rows + 1), 0.0);
    auto at = [&](int x, int y) -> double& { return sums[static_cast<std::size_t>(y) * (columns + 1) + x]; };
    for (const Shape& shape : shapes) {
        const int x0 = std::max(0, shape.right - ww), x1 = std::min(columns, shape.left + 1);
        const int y0 = std::max(0, shape.bottom - wh), y1 = std::min(rows, shape.top + 1);
        if (x0 >= x1 || y0 >= y1) continue;
        at(x0, y0) += shape.reads;
        at(x1, y0) -= shape.reads;
        at(x0, y1) -= shape.reads;
        at(x1, y1) += shape.reads;
    }
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            at(x, y) += (x > 0 ? at(x - 1, y) : 0.0) + (y > 0 ? at(x, y - 1) : 0.0) - (x > 0 && y > 0 ? at(x - 1, y - 1) : 0.0);
    Part best;
    long bestDistance = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const double score = at(x, y);
            const long distance = std::labs(2L * x + ww - w) + std::labs(2L * y + wh - h);
            const double margin = 1e-9 * std::max(1.0, best.score);
            if (score > best.score + margin || (score >= best.score - margin && distance < bestDistance)) {
                best = {score, x, y};
                bestDistance = distance;
            }
        }
    return best;
}

// The least factor the whole shrinks by for a part to be weighed.
constexpr int partsFrom = 2;

// How much more a part must read than the whole to be taken instead; where
// the whole is only halved (a title screen), so much more that the whole
// has lost its lettering (fine strokes, a pixel wide, gone when halved):
// a title's name drawn in strokes two pixels wide reads halved, and the
// whole is kept.
constexpr double partOverWhole = 1.25;
constexpr double partOverHalved = 2.5;

}  // namespace

PictureRegion trimOuterMargin(const unsigned char* rgba, int w, int h)
{
    return trimmedOnce({rgba, w, h, static_cast<std::size_t>(w)});
}

int blowUpFactor(const unsigned char* rgba, int w, int h)
{
    return factorOf({rgba, w, h, static_cast<std::size_t>(w)});
}

std::vector<unsigned char> undoBlowUp(const unsigned char* rgba, int w, int h, int k)
{
    return artOf({rgba, w, h, static_cast<std::size_t>(w)}, k);
}

bool readTwoToneArt(const unsigned char* rgba, int w, int h, Background background, TwoToneArt& art,
                    const unsigned char* ground)
{
    std::uint32_t colours[2] = {0, 0};
    int found = 0;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    std::vector<std::uint8_t> second(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t colour = overBackground(rgba + i * 4, background);
        if (found == 0) colours[found++] = colour;
        if (colour == colours[0]) continue;
        if (found == 1) colours[found++] = colour;
        if (colour != colours[1]) return false;
        second[i] = 1;
    }
    // The ground: the colour of the margin around the art where it is one
    // of the two; else the colour of most of the pixels, at a tie the darker.
    long seconds = 0;
    for (std::uint8_t v : second) seconds += v;
    const float light[2] = {storedLuminance(colours[0]), storedLuminance(colours[found - 1])};
    const long firsts = static_cast<long>(count) - seconds;
    bool secondIsGround = found == 2 && (seconds > firsts || (seconds == firsts && light[1] < light[0]));
    if (found == 2 && ground != nullptr) {
        const std::uint32_t margin = overBackground(ground, background);
        if (margin == colours[0] || margin == colours[1]) secondIsGround = margin == colours[1];
    }
    art.width = w;
    art.height = h;
    art.ink.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) art.ink[i] = second[i] != (secondIsGround ? 1 : 0);
    const float groundLight = light[secondIsGround ? 1 : 0], ink = light[secondIsGround ? 0 : 1];
    art.groundLit = found == 1 ? groundLight >= 0.5f : groundLight > ink;
    art.inkLit = found == 1 ? art.groundLit : !art.groundLit;
    return true;
}

namespace {

// How far the art halved, shown again at its own size, is from the art:
// the art pixels it gets wrong, the art moved right by px and down by py
// (on its ground), each display pixel inked where at least two of its four
// art pixels are.
long halvedError(const TwoToneArt& art, int px, int py)
{
    const int w = std::min((art.width + px + 1) / 2, displaySide), h = std::min((art.height + py + 1) / 2, displaySide);
    std::vector<std::uint8_t> half(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int ink = 0;
            for (int ay = 2 * y - py; ay < 2 * y - py + 2; ++ay)
                for (int ax = 2 * x - px; ax < 2 * x - px + 2; ++ax)
                    if (ax >= 0 && ay >= 0 && ax < art.width && ay < art.height)
                        ink += art.ink[static_cast<std::size_t>(ay) * art.width + ax];
            half[static_cast<std::size_t>(y) * w + x] = ink >= 2;
        }
    // What falls off the display's side shows as ground.
    long wrong = 0;
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            const int hx = (x + px) / 2, hy = (y + py) / 2;
            const std::uint8_t shown = hx < w && hy < h ? half[static_cast<std::size_t>(hy) * w + hx] : 0;
            wrong += art.ink[static_cast<std::size_t>(y) * art.width + x] != shown;
        }
    return wrong;
}

FittedPicture twoToneCoverAt(const TwoToneArt& art, DisplayPixels lit);

}  // namespace

// Art halved is halved where its strokes and the gaps between them come out
// best: lettering drawn two pixels a stroke from an odd column runs
// together halved from the even one, each stroke and gap half in one
// display pixel and half in the next. The art is moved a pixel right or
// down on its ground where the halved art, shown at the art's size, is
// nearer the art.
FittedPicture twoToneCover(const TwoToneArt& art, DisplayPixels lit)
{
    const int scale = std::max(1, (std::max(art.width, art.height) + displaySide - 1) / displaySide);
    if (scale != 2) return twoToneCoverAt(art, lit);
    int bestX = 0, bestY = 0;
    long best = halvedError(art, 0, 0);
    for (int py = 0; py <= 1; ++py)
        for (int px = 0; px <= 1; ++px) {
            if (px == 0 && py == 0) continue;
            const long wrong = halvedError(art, px, py);
            if (wrong < best) {
                best = wrong;
                bestX = px;
                bestY = py;
            }
        }
    if (bestX == 0 && bestY == 0) return twoToneCoverAt(art, lit);
    // Art as wide (or tall) as the display halves loses its last column (or
    // row) moved: the error above counts it.
    TwoToneArt moved = art;
    moved.width = std::min(art.width + bestX, 2 * displaySide);
    moved.height = std::min(art.height + bestY, 2 * displaySide);
    moved.ink.assign(static_cast<std::size_t>(moved.width) * moved.height, 0);
    for (int y = 0; y + bestY < moved.height; ++y)
        std::copy_n(art.ink.begin() + static_cast<std::ptrdiff_t>(y) * art.width, moved.width - bestX,
                    moved.ink.begin() + static_cast<std::ptrdiff_t>(y + bestY) * moved.width + bestX);
    return twoToneCoverAt(moved, lit);
}

namespace {

FittedPicture twoToneCoverAt(const TwoToneArt& art, DisplayPixels lit)
{
    const int w = art.width, h = art.height;
    const int scale = std::max(1, (std::max(w, h) + displaySide - 1) / displaySide);
    FittedPicture rectangle;
    rectangle.width = (w + scale - 1) / scale;
    rectangle.height = (h + scale - 1) / scale;
    rectangle.left = (displaySide - rectangle.width) / 2;
    rectangle.top = (displaySide - rectangle.height) / 2;
    // How much of each display pixel's art is ink, in twelfths.
    std::vector<int> ink(static_cast<std::size_t>(rectangle.width) * rectangle.height);
    long artInk = 0;
    for (int dy = 0; dy < rectangle.height; ++dy)
        for (int dx = 0; dx < rectangle.width; ++dx) {
            int count = 0, all = 0;
            for (int y = dy * scale; y < std::min(h, (dy + 1) * scale); ++y)
                for (int x = dx * scale; x < std::min(w, (dx + 1) * scale); ++x) {
                    count += art.ink[static_cast<std::size_t>(y) * w + x];
                    ++all;
                }
            artInk += count;
            ink[static_cast<std::size_t>(dy) * rectangle.width + dx] = 12 * count / all;
        }
    // A pixel takes the ink where it covers half of it; where that leaves
    // far less ink than the art has (strokes thinner than half a pixel), a
    // third or a quarter does, whichever keeps the share of ink nearest.
    const double share = static_cast<double>(artInk) / (static_cast<double>(w) * h);
    int least = 6;
    double nearest = 2.0;
    for (int twelfths : {6, 4, 3}) {
        long lit = 0;
        for (int value : ink) lit += value >= twelfths;
        const double away = std::fabs(static_cast<double>(lit) / static_cast<double>(ink.size()) - share);
        if (away < nearest - 0.01) {
            nearest = away;
            least = twelfths;
        }
    }
    std::fill(lit, lit + displaySide * displaySide, art.groundLit ? 1 : 0);
    for (int dy = 0; dy < rectangle.height; ++dy)
        for (int dx = 0; dx < rectangle.width; ++dx)
            lit[(rectangle.top + dy) * displaySide + rectangle.left + dx] =
                ink[static_cast<std::size_t>(dy) * rectangle.width + dx] >= least ? art.inkLit : art.groundLit;
    return rectangle;
}

}  // namespace

bool marginGround(const unsigned char* rgba, int w, int h, unsigned char ground[4])
{
    const Margins margins = trimmed({rgba, w, h, static_cast<std::size_t>(w)});
    if (margins.ground == nullptr) return false;
    std::copy_n(margins.ground, 4, ground);
    return true;
}

PictureRegion autoRegion(const unsigned char* rgba, int w, int h, Background background)
{
    const View picture{rgba, w, h, static_cast<std::size_t>(w)};
    const Margins margins = trimmed(picture);
    const PictureRegion margin = margins.inside;
    const View inside{picture.at(margin.x, margin.y), margin.width, margin.height, static_cast<std::size_t>(w)};
    const int k = factorOf(inside);
    const int aw = margin.width / k, ah = margin.height / k;

    // The art's pixels (the blow-up undone) and their tones.
    const std::vector<unsigned char> art = artOf(inside, k);
    TwoToneArt twoTone;
    const bool isTwoTone = readTwoToneArt(art.data(), aw, ah, background, twoTone, margins.ground);

    // Only two-tone art is framed in part: other art is shown whole, without
    // its margin. And only art that shrinks by partsFrom or more.
    const int wholeFactor = (std::max(aw, ah) + displaySide - 1) / displaySide;
    if (!isTwoTone || wholeFactor < partsFrom) return margin;

    // The whole, at the whole factor it is shown at, against the best part
    // at each whole factor below it.
    std::vector<int> across, down;
    runLengths(twoTone.ink, aw, ah, across, down);
    PictureRegion chosen = margin;
    double best = (wholeFactor == 2 ? partOverHalved : partOverWhole) * bestPart(twoTone, across, down, aw, ah, wholeFactor).score;
    for (int scale = 1; scale < wholeFactor; ++scale) {
        const int ww = std::min(aw, displaySide * scale), wh = std::min(ah, displaySide * scale);
        const Part part = bestPart(twoTone, across, down, ww, wh, scale);
        if (part.score > best) {
            best = part.score;
            chosen = {margin.x + part.x * k, margin.y + part.y * k, ww * k, wh * k};
        }
    }
    return chosen;
}
