// The POSIX platform layer: wildcard matching, short names on FAT volumes
// (from recorded directory records) and the fallback elsewhere.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "childProcess.h"
#include "fatNames.h"
#include "platform.h"
#include "wildcard.h"

TEST(Wildcard, MatchesAsDirectorySearchesDo)
{
    struct Row {
        const char* name;
        const char* pattern;
        bool matches;
    } rows[] = {
        {"game.hex", "*.hex", true},
        {"LOUD.HEX", "*.hex", true},
        {"a.b.hex", "*.hex", true},
        {".hex", "*.hex", true},
        {"game.hexagon", "*.hex", false},
        {"game.he", "*.hex", false},
        {"gamehex", "*.hex", false},
        {"game.hex.bak", "*.hex", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"anything", "*", true},
        {"", "*", true},
        {"x.hex", "*.*.hex", false},
        {"a.b.hex", "*.*.hex", true},
        // '?' is one character, however many bytes its UTF-8 takes.
        {"Café.hex", "caf?.hex", true},
        {"ゼルダ.hex", "???.hex", true},
        {"ゼルダ.hex", "??.hex", false},
        {"🚀.hex", "?.hex", true},
        {"ÉCOLE.HEX", "école.hex", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " ~ " + r.pattern);
        EXPECT_EQ(matchesWildcard(r.name, r.pattern), r.matches);
    }
}

TEST(FatNames, RecordsNameTheirFilesByEitherName)
{
    // Records as the vfat driver reports them: short name, long name.
    struct Row {
        const char* shortName;
        const char* longName;
        const char* wanted;
        bool names;
    } rows[] = {
        {"MYFIRS~1.HEX", "My First Demo.hex", "My First Demo.hex", true},
        {"MYFIRS~1.HEX", "My First Demo.hex", "my first demo.HEX", true},
        {"MYFIRS~1.HEX", "My First Demo.hex", "MYFIRS~1.HEX", true},
        {"MYFIRS~2.HEX", "My First Demo 2.hex", "My First Demo.hex", false},
        {"GAME.HEX", "", "game.hex", true},
        {"GAME.HEX", "", "game.hexagon", false},
        {"TINY~1.HEX", "Tiny.hexagon", "Tiny.hexagon", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.wanted) + " in " + r.shortName + " / " + r.longName);
        EXPECT_EQ(fatRecordNames(r.shortName, r.longName, r.wanted), r.names);
    }
}

TEST(ShortPath, OffFatVolumesThePathIsItsOwnShortForm)
{
    char dir[] = "/tmp/kiv-short-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string file = std::string(dir) + "/My First Demo.hex";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    char shortName[64];
    EXPECT_FALSE(fatShortName(dir, "My First Demo.hex", shortName, sizeof shortName));
    char shortPath[1024];
    EXPECT_TRUE(shortPathOf(file.c_str(), shortPath, sizeof shortPath));
    EXPECT_EQ(std::string(shortPath), file);
    // A path longer than the buffer has no short form that fits.
    EXPECT_FALSE(shortPathOf(file.c_str(), shortPath, 8));

    std::remove(file.c_str());
    std::remove(dir);
}

// A child's end as the caller sees it: its output and status, a signal, a
// run past the time limit (stopped), and a program that is not there.
TEST(ChildProcess, SaysHowTheChildEnded)
{
    ChildLimits limits;
    limits.seconds = 0.5;
    struct Row {
        std::vector<std::string> arguments;
        ChildOutcome::End end;
        int status;
        std::string output;
    } rows[] = {
        {{"/bin/sh", "-c", "echo made; echo lost >&2; exit 3"}, ChildOutcome::End::exited, 3, "made\n"},
        {{"/bin/sh", "-c", "printf part; kill -SEGV $$"}, ChildOutcome::End::crashed, 11, "part"},
        {{"/bin/sh", "-c", "printf waiting; exec sleep 30"}, ChildOutcome::End::timedOut, 0, "waiting"},
        {{"/no/such/program"}, ChildOutcome::End::notStarted, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.back());
        const ChildOutcome outcome = runChild(row.arguments, limits);
        EXPECT_EQ(outcome.end, row.end);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.output, row.output);
    }
}
