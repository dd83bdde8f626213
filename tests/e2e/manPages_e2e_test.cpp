// The manual pages and the programs' --help say the same: every option one
// names, the other names too, and so does the synopsis its operand.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "e2e.h"

namespace {

// The options a text names: "-o", "--fit"..., where a word begins.
std::set<std::string> optionsIn(const std::string& text)
{
    std::set<std::string> options;
    static const std::regex option("(^|[^A-Za-z0-9-])(--?[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

// A manual page's text without its escapes: "\-" is "-", font changes go.
std::string manText(const std::string& name)
{
    std::string source = readFile(sourceDir() / "docs/man" / (name + ".1.in"));
    source = std::regex_replace(source, std::regex(R"(\\-)"), "-");
    return std::regex_replace(source, std::regex(R"(\\f[BIRP])"), "");
}

std::string section(const std::string& page, const std::string& heading)
{
    std::size_t at = page.find(".SH " + heading + "\n");
    if (at == std::string::npos) return "";
    std::size_t end = page.find("\n.SH ", at + 1);
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The usage lines at the top of --help: "usage: ..." and the lines indented
// under it.
std::string usage(const std::string& help)
{
    std::size_t end = 0;
    while (end < help.size() && (help.compare(end, 6, "usage:") == 0 || help[end] == ' ')) {
        std::size_t next = help.find('\n', end);
        end = next == std::string::npos ? help.size() : next + 1;
    }
    return help.substr(0, end);
}

}  // namespace

TEST(ManPages, SayWhatHelpSays)
{
    struct Row {
        const char* program;
        const char* variable;
        const char* operand;
    } rows[] = {{"picfit", "KIV_PICFIT", "IMAGE"}, {"preview", "KIV_PREVIEW", "FILE"}, {"fontstrip", "KIV_FONTSTRIP", "FONT"},
                {"spritegen", "KIV_SPRITEGEN", "PICTURE"}, {"cardmake", "KIV_CARDMAKE", "SOURCE"},
                {"hexrun", "KIV_HEXRUN", "GAME.hex"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program);
#ifndef KIV_BUILT_FONTSTRIP
        if (std::string(row.program) == "fontstrip") continue;
#endif
        if (programFromEnv(row.variable).empty()) continue;  // not in this build
        TempDir work;
        RunResult help = runProgram(programFromEnv(row.variable), work.path(), "", "--help");
        ASSERT_EQ(help.status, 0);
        // The commands of the chip's own tools in its examples (avr-gcc,
        // avr-objcopy) have options of theirs.
        const std::string page = std::regex_replace(manText(row.program), std::regex("(^|\n)avr-[^\n]*"), "$1");
        std::set<std::string> helpOptions = optionsIn(help.output);
        EXPECT_GE(helpOptions.size(), 3u);
        EXPECT_EQ(optionsIn(page), helpOptions) << help.output;
        EXPECT_EQ(optionsIn(section(page, "SYNOPSIS")), optionsIn(usage(help.output)));
        EXPECT_NE(section(page, "SYNOPSIS").find(row.operand), std::string::npos);
        EXPECT_NE(help.output.find(row.operand), std::string::npos);
        EXPECT_NE(section(page, "EXIT STATUS").find("2 for a bad"), std::string::npos);
    }
    // The two programs that take no arguments have no options to name.
    for (const char* program : {"hexlist", "glyphgen"}) {
        SCOPED_TRACE(program);
        std::string page = manText(program);
        EXPECT_TRUE(optionsIn(section(page, "SYNOPSIS")).empty());
        EXPECT_NE(page.find("takes no arguments"), std::string::npos);
    }
}
