#include "pages.h"

#include <algorithm>

#include "render.h"

std::vector<Page> planPages(const std::vector<int>& sectionPictures)
{
    std::vector<Page> plan;
    int height = 0;  // of the last page so far
    auto place = [&](const PagePart& part) {
        int h = partHeight(part);
        if (plan.empty() || height + pages::gap + h > pages::heightLimit) {
            plan.emplace_back();
            height = h;
        } else {
            height += pages::gap + h;
        }
        plan.back().push_back(part);
    };
    for (std::size_t s = 0; s < sectionPictures.size(); ++s) {
        int total = sectionPictures[s];
        if (total <= 0) {
            place({s, 0, total});  // a font specimen, or a sheet with no pictures
            continue;
        }
        for (int first = 0; first < total; first += pages::picturesPerPart)
            place({s, first, std::min(pages::picturesPerPart, total - first)});
    }
    return plan;
}

int partHeight(const PagePart& part)
{
    return part.count < 0 ? layout::specimenHeight : layout::sheetHeight(part.count);
}

namespace {

// The output's name split into its stem (folder included) and extension.
void splitName(const std::string& output, std::string& stem, std::string& extension)
{
    std::size_t slash = output.find_last_of("/\\");
    std::size_t dot = output.rfind('.');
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
    if (name.size() <= stem.size() + 1 + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '-' || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    for (std::size_t i = stem.size() + 1; i < name.size() - extension.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}
