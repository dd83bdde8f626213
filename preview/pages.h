// The pages of a PNG preview. A sheet that holds a whole card of thousands
// of games is too tall for image viewers and for memory, so the sections of
// a preview (each catalogue, each font, the pictures given one by one) are
// laid out on pages: a section's pictures in parts of at most 64 (8 rows of
// 8), sections stacked on a page while it stays at most 2048 pixels tall.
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

// A section's pictures from `first` on, `count` of them; for a font
// specimen, count is -1.
struct PagePart {
    std::size_t section;
    int first, count;
};
using Page = std::vector<PagePart>;

// The pages of sections of these sizes: the number of pictures of each, or
// -1 for a font specimen. In order, every picture on exactly one page.
std::vector<Page> planPages(const std::vector<int>& sectionPictures);

// The height of a part as drawn.
int partHeight(const PagePart& part);

// The file names of `count` pages written for `output`: `output` itself for
// one page, else its stem numbered (with as many digits as the last
// number needs) before its extension.
std::vector<std::string> pageNames(const std::string& output, std::size_t count);

// Whether `name` (a file name without its folder) is one that a preview
// written for `output` would have had: the output's own name or a numbered
// page of it.
bool isPageName(const std::string& name, const std::string& output);
