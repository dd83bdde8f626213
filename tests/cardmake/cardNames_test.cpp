// cardmake's rules on their own: Intel HEX records checked line by line,
// titles cut for the catalogue, 8.3 names from titles, the catalogue's
// order and the title line of an INI file.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cardNames.h"
#include "collection.h"
#include "intelHex.h"

TEST(IntelHex, RecordsAreCheckedLineByLine)
{
    // Two data records (16 bytes at 0x0000, 4 at 0x7000) and the end.
    const std::string good =
        ":100000000C9434000C9446000C9446000C9446006A\r\n"
        ":04700000DEADBEEF54\r\n"
        ":00000001FF\r\n";
    HexCheck check = checkIntelHex(good);
    EXPECT_TRUE(check.valid) << check.problem;
    EXPECT_EQ(check.programBytes, 0x7004);
    // An extended linear address moves what follows by 64 KiB.
    check = checkIntelHex(":020000040001F9\n:0100000011EE\n:00000001FF\n");
    EXPECT_TRUE(check.valid) << check.problem;
    EXPECT_EQ(check.programBytes, 0x10001);
    // The end alone is a program of no bytes.
    check = checkIntelHex(":00000001FF\r\n");
    EXPECT_TRUE(check.valid);
    EXPECT_EQ(check.programBytes, 0);

    struct Row {
        std::string text;
        int line;
        std::string problem;
    } rows[] = {
        {":100000000C9434000C9446000C9446000C9446006B\n", 1, "the checksum is 0x6B, not 0x6A"},
        {"\n:0100000011EE\n0100000011EE\n", 3, "a record begins with ':'"},
        {":0100000011EE\n:02000000AA\n", 2, "the record says 2 data bytes but holds 0"},
        {":01000000G1EE\n", 1, "\"G1\" is not a hexadecimal byte"},
        {":0100000611E8\n", 1, "record type 0x06 is not one of Intel HEX's (0x00 to 0x05)"},
        {":00000001FF\n:0100000011EE\n", 2, "a record after the end-of-file record"},
        {"", 1, "no records at all"},
        {"\r\n\r\n", 1, "no records at all"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        check = checkIntelHex(r.text);
        EXPECT_FALSE(check.valid);
        EXPECT_EQ(check.line, r.line);
        EXPECT_EQ(check.problem, r.problem);
    }
}

TEST(CardNames, TitlesAreCutBetweenCharacters)
{
    EXPECT_EQ(catalogueTitle("Lion Tamer"), "Lion Tamer");
    EXPECT_EQ(catalogueTitle(std::string(40, 'a')), std::string(31, 'a'));
    // 30 bytes and a 2-byte letter: the letter would end at byte 32.
    EXPECT_EQ(catalogueTitle(std::string(30, 'a') + "\xC3\xA9" + "b"), std::string(30, 'a'));
    // Ten 3-byte characters and two more: 30 bytes kept.
    std::string kana;
    for (int i = 0; i < 12; ++i) kana += "\xE3\x82\xBC";
    EXPECT_EQ(catalogueTitle(kana).size(), 30u);
    // Bytes that are no UTF-8 (a name on a disk of another coding) are cut
    // where they stand, not to nothing.
    EXPECT_EQ(catalogueTitle(std::string(40, '\xBC')), std::string(31, '\xBC'));
}

TEST(CardNames, ShortNamesComeFromTheTitleAndAreTheirOwn)
{
    const std::set<std::string> none;
    struct Row {
        std::string title;
        std::set<std::string> taken;
        std::string name;
    } rows[] = {
        {"Lion Tamer", none, "LIONTAME"},
        {"Zap!", none, "ZAP"},
        {"R-Type 2", none, "RTYPE2"},
        {"Café Olé", none, "CAFOL"},
        {"ゼルダ", none, "GAME"},
        {"🚀", {"GAME"}, "GAME2"},
        {"Lion Tamer", {"LIONTAME"}, "LIONTAM2"},
        {"Lion Tamer", {"LIONTAME", "LIONTAM2", "LIONTAM3", "LIONTAM4", "LIONTAM5", "LIONTAM6", "LIONTAM7", "LIONTAM8",
                        "LIONTAM9"},
         "LIONTA10"},
        {"Zap", {"ZAP"}, "ZAP2"},
        {"Con", none, "CON2"},  // no FAT volume takes CON
        {"Com 1", none, "COM12"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        EXPECT_EQ(shortNameFor(r.title, r.taken), r.name);
    }
}

TEST(CardNames, TheCatalogueIsInTitleOrderCaseIgnored)
{
    EXPECT_TRUE(catalogueBefore("alpha", "B", "Beta", "A"));
    EXPECT_FALSE(catalogueBefore("Beta", "A", "alpha", "B"));
    EXPECT_TRUE(catalogueBefore("Tetris", "TETRIS", "tetris", "TETRIS2"));  // same title: by name
    EXPECT_TRUE(catalogueBefore("Zap", "ZAP", "Ёлка", "GAME"));            // other scripts after ASCII
}

TEST(Collection, TheTitleLineOfAnIniFile)
{
    struct Row {
        std::string text, title;
    } rows[] = {
        {"[game]\ntitle=Lion Tamer\n", "Lion Tamer"},
        {"\xEF\xBB\xBFTitle = Lion Tamer\r\nauthor=someone\r\n", "Lion Tamer"},
        {"name=x\r\n  TITLE\t=  \"Star Drift\"  \r\ntitle=second\r\n", "Star Drift"},
        {"subtitle=no\nauthor=x\n", ""},
        {"title=\xE3\x82\xBC\xE3\x83\xAB\xE3\x83\x80", "\xE3\x82\xBC\xE3\x83\xAB\xE3\x83\x80"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(iniTitle(r.text), r.title);
    }
}
