// The pages of a preview: how sections fall on them, and their names.

#include <gtest/gtest.h>

#include "pages.h"
#include "render.h"

namespace {

// A page as text: "section:first+count" for each part.
std::string describe(const std::vector<Page>& plan)
{
    std::string text;
    for (const Page& page : plan) {
        text += "[";
        for (const PagePart& part : page)
            text += " " + std::to_string(part.section) + ":" + std::to_string(part.first) + "+" + std::to_string(part.count);
        text += " ]";
    }
    return text;
}

// The parts of sections of these sizes: pictures, or -1 for a font.
std::vector<PagePart> partsOf(const std::vector<int>& sections)
{
    std::vector<PagePart> parts;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        std::vector<PagePart> more = sections[s] < 0 ? std::vector<PagePart>{{s, 0, -1, layout::specimenHeight}}
                                                     : pictureParts(s, sections[s]);
        parts.insert(parts.end(), more.begin(), more.end());
    }
    return parts;
}

}  // namespace

TEST(Pages, SectionsFallOnPagesInOrderAndAtMost64PicturesAPart)
{
    struct Row {
        std::vector<int> sections;  // pictures of each, -1 a font
        const char* pages;
    } rows[] = {
        {{5}, "[ 0:0+5 ]"},
        {{0}, "[ 0:0+0 ]"},
        // The example: two small cards and two fonts share one page.
        {{5, 3, -1, -1}, "[ 0:0+5 1:0+3 2:0+-1 3:0+-1 ]"},
        {{64}, "[ 0:0+64 ]"},
        {{65}, "[ 0:0+64 ][ 0:64+1 ]"},
        {{150, -1}, "[ 0:0+64 ][ 0:64+64 ][ 0:128+22 1:0+-1 ]"},
        {{3, 64, 2}, "[ 0:0+3 ][ 1:0+64 ][ 2:0+2 ]"},
    };
    for (const Row& row : rows) {
        std::vector<Page> plan = planPages(partsOf(row.sections));
        EXPECT_EQ(describe(plan), row.pages);
        for (const Page& page : plan) {
            int height = -pages::gap;
            for (const PagePart& part : page) height += pages::gap + part.height;
            EXPECT_LE(height, pages::heightLimit);
        }
    }
    // A card of 6,000 games: 94 pages.
    EXPECT_EQ(planPages(pictureParts(0, 6000)).size(), 94u);
}

TEST(Pages, NamesAreNumberedAfterTheOutput)
{
    EXPECT_EQ(pageNames("preview.png", 1), std::vector<std::string>{"preview.png"});
    EXPECT_EQ(pageNames("out/sheet.png", 3), (std::vector<std::string>{"out/sheet-1.png", "out/sheet-2.png", "out/sheet-3.png"}));
    std::vector<std::string> many = pageNames("a.b/card", 94);
    EXPECT_EQ(many.front(), "a.b/card-01");
    EXPECT_EQ(many.back(), "a.b/card-94");
    EXPECT_EQ(pageNames(".png", 2).front(), ".png-1");

    struct Row {
        const char* name;
        bool page;
    } rows[] = {{"preview.png", true}, {"preview-1.png", true}, {"preview-0042.png", true}, {"preview-.png", false},
                {"preview-1a.png", false}, {"preview-1.jpg", false}, {"Preview-1.png", false}, {"other.png", false}};
    for (const Row& row : rows) EXPECT_EQ(isPageName(row.name, "out/preview.png"), row.page) << row.name;
}
