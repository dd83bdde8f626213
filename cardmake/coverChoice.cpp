#include "coverChoice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "makeCover.h"

namespace {
constexpr int side = 64;
}

CoverClarity coverClarity(const std::uint8_t* lit)
{
    std::vector<int> piece(side * side, -1), stack;
    std::vector<int> sizes;
    for (int start = 0; start < side * side; ++start) {
        if (piece[start] >= 0) continue;
        const int id = static_cast<int>(sizes.size());
        int size = 0;
        piece[start] = id;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back(), x = at % side, y = at / side;
            stack.pop_back();
            ++size;
            const int next[4] = {x > 0 ? at - 1 : -1, x < side - 1 ? at + 1 : -1, y > 0 ? at - side : -1,
                                 y < side - 1 ? at + side : -1};
            for (int n : next)
                if (n >= 0 && piece[n] < 0 && (lit[n] != 0) == (lit[at] != 0)) {
                    piece[n] = id;
                    stack.push_back(n);
                }
        }
        sizes.push_back(size);
    }
    int clear = 0, specks = 0, ground = 0;
    for (int size : sizes) {
        if (size < speckPixels)
            specks += size;
        else
            clear += size;
        ground = std::max(ground, size);
    }
    CoverClarity clarity;
    clarity.shapes = static_cast<double>(clear - (ground >= speckPixels ? ground : 0)) / (side * side);
    clarity.specks = static_cast<double>(specks) / (side * side);
    return clarity;
}

namespace {

struct Piece {
    int size = 0, left = side, top = side, right = -1, bottom = -1;
    bool lit = false;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The pieces of one tone, joined through sides (and corners, with
// `corners`), of the pixels `take` lets in.
std::vector<Piece> piecesOf(const std::uint8_t* lit, bool corners, const std::vector<bool>& take)
{
    std::vector<int> piece(side * side, -1), stack;
    std::vector<Piece> pieces;
    for (int start = 0; start < side * side; ++start) {
        if (piece[start] >= 0 || !take[static_cast<std::size_t>(start)]) continue;
        Piece p;
        p.lit = lit[start] != 0;
        const int id = static_cast<int>(pieces.size());
        piece[start] = id;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back(), x = at % side, y = at / side;
            stack.pop_back();
            ++p.size;
            p.left = std::min(p.left, x);
            p.right = std::max(p.right, x);
            p.top = std::min(p.top, y);
            p.bottom = std::max(p.bottom, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || (!corners && dx != 0 && dy != 0)) continue;
                    const int nx = x + dx, ny = y + dy, n = ny * side + nx;
                    if (nx < 0 || nx >= side || ny < 0 || ny >= side) continue;
                    if (piece[n] < 0 && take[static_cast<std::size_t>(n)] && (lit[n] != 0) == p.lit) {
                        piece[n] = id;
                        stack.push_back(n);
                    }
                }
        }
        pieces.push_back(p);
    }
    return pieces;
}

bool isLetter(const Piece& p)
{
    const int w = p.width(), h = p.height();
    if (h < 5 || h > 40 || 2 * w > 3 * h) return false;
    const bool thin = w <= 2 || 3 * w <= h;
    return thin || 5 * p.size <= 4 * w * h;
}

// Whether two letters stand side by side in one row.
bool sideBySide(const Piece& a, const Piece& b)
{
    const int ha = a.height(), hb = b.height(), lower = std::min(ha, hb), higher = std::max(ha, hb);
    if (2 * higher > 3 * lower) return false;
    const int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
    if (5 * overlap < 3 * lower) return false;
    const int gap = std::max(a.left, b.left) - std::min(a.right, b.right) - 1;
    return gap <= higher;
}

}  // namespace

CoverReading readCover(const std::uint8_t* lit)
{
    CoverReading reading;
    reading.clarity = coverClarity(lit);
    std::vector<bool> all(side * side, true);
    // The ground: the tone of the largest piece joined through sides.
    const std::vector<Piece> sides = piecesOf(lit, false, all);
    const Piece& largest = *std::max_element(sides.begin(), sides.end(), [](const Piece& a, const Piece& b) { return a.size < b.size; });
    std::vector<bool> ink(side * side);
    for (int i = 0; i < side * side; ++i) ink[static_cast<std::size_t>(i)] = (lit[i] != 0) != largest.lit;
    const std::vector<Piece> pieces = piecesOf(lit, true, ink);

    int inked = 0;
    std::vector<const Piece*> letters;
    for (const Piece& p : pieces) {
        const bool frame = p.width() >= side - 8 && p.height() >= side - 8 && 3 * p.size <= p.width() * p.height();
        if (!frame) inked += p.size;
        if (isLetter(p)) letters.push_back(&p);
    }
    reading.inkShare = static_cast<double>(inked) / (side * side);

    // Rows: letters joined by standing side by side.
    std::vector<std::size_t> row(letters.size());
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = i;
    auto rootOf = [&row](std::size_t i) {
        while (row[i] != i) i = row[i] = row[row[i]];
        return i;
    };
    for (std::size_t i = 0; i < letters.size(); ++i)
        for (std::size_t j = i + 1; j < letters.size(); ++j)
            if (sideBySide(*letters[i], *letters[j])) row[rootOf(i)] = rootOf(j);
    std::vector<int> count(letters.size(), 0), tallest(letters.size(), 0), inkOf(letters.size(), 0);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const std::size_t r = rootOf(i);
        ++count[r];
        tallest[r] = std::max(tallest[r], letters[i]->height());
        inkOf[r] += letters[i]->size;
    }
    int inRows = 0;
    for (std::size_t r = 0; r < letters.size(); ++r) {
        if (count[r] < 3) continue;
        ++reading.letteringRows;
        inRows += inkOf[r];
        reading.tallestLettering = std::max(reading.tallestLettering, tallest[r]);
        reading.shortestLettering = reading.shortestLettering == 0 ? tallest[r] : std::min(reading.shortestLettering, tallest[r]);
    }
    reading.textOnly = reading.letteringRows >= 2 && 4 * reading.tallestLettering < 5 * reading.shortestLettering &&
                       inked - inRows <= inRows;
    return reading;
}

bool screenShaped(int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    const double shape = static_cast<double>(width) / height;
    return std::abs(shape / 2.0 - 1) <= 0.02 || std::abs(shape / 1.75 - 1) <= 0.02;
}

bool screenMayBeIntro(const std::uint8_t* screen)
{
    constexpr int width = 128, height = 64;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width * height * 4), 255);
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c) rgba[static_cast<std::size_t>(i * 4 + c)] = screen[i] ? 255 : 0;
    CoverOptions options;
    options.fit = FitMode::autoFrame;
    DisplayPixels lit;
    makeCover(rgba.data(), width, height, options, lit);
    const CoverReading reading = readCover(lit);
    return !reading.showsName() && (reading.textOnly || reading.nearlyBlank() || reading.clarity.score() < 0.5);
}
