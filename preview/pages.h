// The pages of a PNG preview. A sheet that holds a whole card of thousands
// of games is too tall for image viewers and for memory, so the sections of
// a preview (each catalogue, each font, each sprite, the pictures given one
// by one) are laid out on pages: a section's pictures in parts of at most
// 64 (8 rows of 8), a sprite's frames in parts of as many rows as a page
// holds, parts stacked on a page while it stays at most 2048 pixels tall.
// One page is written under the name asked for; several under that name
// numbered: preview.png gives preview-01.png, preview-02.png...
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pages {
constexpr int picturesPerPart = 64;
constexpr int heightLimit = 2048;
constexpr int gap = 8;  // between the sections of a page
}  // namespace pages

// Part of a section, as drawn: its pictures (or an item's frames) from
// `first` on, `count` of them (-1 for a font specimen), and its height.
struct PagePart {
    std::size_t section;
    int first, count;
    int height;
    int item = 0;  // the sprite, for a part of a sprites header
};
using Page = std::vector<PagePart>;

// The parts of a section of `pictures` pictures (at least one part, also
// for none).
std::vector<PagePart> pictureParts(std::size_t section, int pictures);

// The parts, in order, stacked on pages.
std::vector<Page> planPages(const std::vector<PagePart>& parts);

// The file names of `count` pages written for `output`: `output` itself for
// one page, else its stem numbered (with as many digits as the last
// number needs) before its extension.
std::vector<std::string> pageNames(const std::string& output, std::size_t count);

// Whether `name` (a file name without its folder) is one that a preview
// written for `output` would have had: the output's own name or a numbered
// page of it.
bool isPageName(const std::string& name, const std::string& output);
