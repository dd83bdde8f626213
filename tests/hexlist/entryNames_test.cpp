// The names derived for a catalogue entry, from its long name and the short
// form of its path.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "entryNames.h"

TEST(EntryNames, DerivedFromLongNameAndShortPath)
{
    struct Row {
        const char* longName;
        const char* shortPath;
        const char* shortName;
        const char* pngName;
        const char* shotName;
        const char* displayName;
        std::size_t lineLength;
    } rows[] = {
        {"game.hex", "C:\\CARD\\game.hex", "game", "game.png", "game.sht", "game", 41},
        {"My First Demo.hex", "C:\\CARD\\MYFIRS~1.HEX", "MYFIRS~1", "My First Demo.png", "MYFIRS~1.sht", "My First Demo", 41},
        {"a.b.hex", "C:\\CARD\\AB~1.HEX", "AB~1", "a.b.png", "AB~1.sht", "a.b", 41},
        {"Adventures.In.The.Land.Of.Nowhere.hex", "C:\\CARD\\ADVENT~1.HEX", "ADVENT~1",
         "Adventures.In.The.Land.Of.Nowhere.png", "ADVENT~1.sht", "Adventures.In.The.Land.Of", 41},
        // No shorter form: the long path serves, cut to the buffers.
        {"MyLongGameName.hex", "C:\\CARD\\MyLongGameName.hex", "MyLongGameName", "MyLongGameName.png",
         "MyLongGameName.", "MyLongGameName", 47},
        {"Tiny.hexagon", "C:\\CARD\\TINY~1.HEX", "TINY~1", "Tiny.pngagon", "TINY~1.sht", "Tiny", 41},
        {"noextension", "C:\\CARD\\NOEXTE~1", "NOEXTE~1", "noextension", "NOEXTE~1.sht", "noextension", 41},
        // A path with no separator at all is its own last component.
        {"x.hex", "X.HEX", "X", "x.png", "X.sht", "x", 41},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.longName);
        EntryNames names;
        deriveNames(r.longName, r.shortPath, '\\', names);
        EXPECT_STREQ(names.shortName, r.shortName);
        EXPECT_STREQ(names.pngName, r.pngName);
        EXPECT_STREQ(names.shotName, r.shotName);
        EXPECT_STREQ(names.displayName, r.displayName);
        EXPECT_EQ(std::strlen(names.listLine), r.lineLength);
    }
}

TEST(EntryNames, CatalogueLineLayout)
{
    EntryNames names;
    deriveNames("game.hex", "/card/game.hex", '/', names);
    EXPECT_EQ(std::string(names.listLine), "game     game" + std::string(28, ' '));

    deriveNames("MyLongGameName.hex", "/card/MyLongGameName.hex", '/', names);
    EXPECT_EQ(std::string(names.listLine), "MyLongGameName MyLongGameName" + std::string(18, ' '));
}

TEST(EntryNames, LongNamesAreCutInsideTheirBuffers)
{
    // The last '.' within the first 63 characters has fewer than three
    // characters after it: only those are rewritten and the NUL stays.
    std::string longName = std::string(61, 'a') + ".hex-and-more";
    EntryNames names;
    std::memset(&names, 0x5A, sizeof names);
    deriveNames(longName.c_str(), ("/card/" + longName).c_str(), '/', names);
    EXPECT_EQ(std::string(names.pngName), std::string(61, 'a') + ".p");

    // No '.' within the first 63 characters: the stored long name.
    std::string noDot = std::string(70, 'b') + ".hex";
    deriveNames(noDot.c_str(), ("/card/" + noDot).c_str(), '/', names);
    EXPECT_EQ(std::string(names.pngName), std::string(63, 'b'));
    EXPECT_EQ(std::string(names.displayName), std::string(31, 'b'));
    EXPECT_EQ(std::string(names.shortName), std::string(15, 'b'));
    EXPECT_EQ(std::string(names.shotName), std::string(15, 'b'));
}
