/*
 * Divides a section's pictures into parts, stacks parts on pages of limited height and names the
 * files for those pages. The parts from pictureParts are what planPages stacks, and the size of
 * its plan is the count pageNames works from. isPageName recognises the pattern pageNames writes,
 * so the two must change together.
 */
#include "pages.h"

#include <algorithm>

#include "render.h"

std::vector<PagePart> pictureParts(std::size_t section, int pictures)
{
    std::vector<PagePart> parts;
    // 130 pictures give parts of 64, 64 and 2. The test for first == 0 lets the loop run once for
    // 0 pictures, giving one part with count 0.
    for (int first = 0; first < pictures || first == 0; first += pages::picturesPerPart) {
        int count = std::min(pages::picturesPerPart, pictures - first);
        parts.push_back({section, first, count, layout::sheetHeight(count)});
    }
    return parts;
}

std::vector<Page> planPages(const std::vector<PagePart>& parts)
{
    std::vector<Page> plan;
    int height = 0;  // of the last page so far
    for (const PagePart& part : parts) {
        // Heights 1000, 1000 and 100 make 2008, then 2116 with the gaps, so the third part opens a
        // new page. A part taller than the limit still gets a page.
        if (plan.empty() || height + pages::gap + part.height > pages::heightLimit) {
            plan.emplace_back();
            height = part.height;
        } else {
            height += pages::gap + part.height;
        }
        plan.back().push_back(part);
    }
    return plan;
}

namespace {

// The output's name split into its stem (folder included) and extension.
void splitName(const std::string& output, std::string& stem, std::string& extension)
{
    std::size_t slash = output.find_last_of("/\\");
    std::size_t dot = output.rfind('.');
    // A dot in the folder ("out.d/preview") or at the start of the name (".png") begins no
    // extension; the whole output is then the stem.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == (slash == std::string::npos ? 0 : slash + 1))
        dot = output.size();
    stem = output.substr(0, dot);
    extension = output.substr(dot);
}

}  // namespace

std::vector<std::string> pageNames(const std::string& output, std::size_t count)
{
    if (count <= 1) return {output};
    std::string stem, extension;
    splitName(output, stem, extension);
    std::size_t digits = std::to_string(count).size();
    std::vector<std::string> names;
    for (std::size_t i = 1; i <= count; ++i) {
        std::string number = std::to_string(i);
        names.push_back(stem + "-" + std::string(digits - number.size(), '0') + number + extension);
    }
    return names;
}

bool isPageName(const std::string& name, const std::string& output)
{
    std::size_t slash = output.find_last_of("/\\");
    std::string own = slash == std::string::npos ? output : output.substr(slash + 1);
    if (name == own) return true;
    std::string stem, extension;
    splitName(own, stem, extension);
    // The length test comes first: it demands at least one character for the number and keeps the
    // indexing and the subtraction below in range.
    if (name.size() <= stem.size() + 1 + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '-' || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    for (std::size_t i = stem.size() + 1; i < name.size() - extension.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}
