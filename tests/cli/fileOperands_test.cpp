// Wildcard expansion as the programs do it on Windows (the code is the
// same on every system, so it is tried here on a real folder).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fileOperands.h"

namespace fs = std::filesystem;

TEST(ExpandWildcards, MatchesFilesAsAShellDoesSorted)
{
    char made[] = "/tmp/kiv-glob-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string dir = made;
    for (const char* name : {"b.jpg", "a.JPG", "c.png", "Café.jpg", "ゼルダ.jpg", ".hidden.jpg", "x1.jpg", "x22.jpg",
                             "sub/d.jpg", "sub/e.png", "other/f.jpg"}) {
        fs::create_directories(fs::path(dir) / fs::path(name).parent_path());
        std::FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    fs::create_directory(dir + "/folder.jpg");

    struct Row {
        std::string pattern;
        std::vector<std::string> matches;
    } rows[] = {
        // Files only, in either case, dot files only when asked for, sorted by bytes.
        {"*.jpg", {"Café.jpg", "a.JPG", "b.jpg", "x1.jpg", "x22.jpg", "ゼルダ.jpg"}},
        {".*.jpg", {".hidden.jpg"}},
        // '?' is one character, also where it takes several bytes.
        {"x?.jpg", {"x1.jpg"}},
        {"Caf?.jpg", {"Café.jpg"}},
        {"???.jpg", {"x22.jpg", "ゼルダ.jpg"}},
        // Wildcards in folders, and the user's separators kept.
        {"*/*.jpg", {"other/f.jpg", "sub/d.jpg"}},
        {"sub/*", {"sub/d.jpg", "sub/e.png"}},
        {"s*//e.*", {"sub//e.png"}},
        {"*/", {"folder.jpg/", "other/", "sub/"}},
        {"*.gif", {}},
        {"nowhere/*.jpg", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        std::vector<std::string> expected;
        for (const std::string& match : row.matches) expected.push_back(dir + "/" + match);
        EXPECT_EQ(expandWildcards(dir + "/" + row.pattern), expected);
    }
    fs::remove_all(dir);
}
