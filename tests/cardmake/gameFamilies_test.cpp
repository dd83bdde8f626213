// Programs of one game, told by their titles.

#include <gtest/gtest.h>

#include "gameFamilies.h"

TEST(GameFamilies, TitlesAlikeButForTheirPart)
{
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Block Pack 1", "blockpack"},
        {"BLOCK PACK II", "blockpack"},
        {"Block Pack (levels 41-80)", "blockpack"},
        {"Block-Pack 3", "blockpack"},
        {"Quest Part 2", "quest"},
        {"Quest, Vol. 3", "quest"},
        {"Mazes B", "mazes"},
        {"Tetris", "tetris"},
        {"1942", "1942"},      // a number alone is the name
        {"Level 3", "level"},  // nothing left before the part's word
        {"(beta)", "beta"},  // all of it in brackets: kept
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(familyName(c.title), c.name);
    }
    const std::vector<std::vector<std::size_t>> families =
        gameFamilies({"Block Pack 1", "Tetris", "Block Pack 2", "(beta)", "Block Pack (levels 81-120)", "(alpha)"});
    const std::vector<std::vector<std::size_t>> expected = {{2, 4}, {}, {0, 4}, {}, {0, 2}, {}};
    EXPECT_EQ(families, expected);
}
