#include "coverChoice.h"

#include <algorithm>
#include <vector>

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
