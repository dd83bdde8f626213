// Command-line manners of our own programs: `--help` prints the usage on
// standard output (status 0), `--version` the project's version, and a bad
// command line is reported with the usage and status 2.
#pragma once

#include <string>
#include <vector>

constexpr int badCommandLineStatus = 2;

// The usage text, then status 0.
int printHelp(const char* usage);

// "<program> <version>", then status 0.
int printVersion(const char* program);

// "ERROR: <problem>" and the usage, then status 2.
int badCommandLine(const char* problem, const char* usage);

// An argument that looks like an option: "-x" or "--xyz", not "-" alone.
inline bool isOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// One argument read as an option: "--name=value" gives both, any other
// argument is a name alone, whose value (if it takes one) is the next
// argument.
class OptionArgument {
public:
    OptionArgument(const std::vector<std::string>& arguments, std::size_t& index);
    const std::string& name() const { return name_; }
    // The option's value; false when it has none (the command line ended).
    bool value(std::string& value);

private:
    const std::vector<std::string>& arguments_;
    std::size_t& index_;
    std::string name_, value_;
    bool hasValue_ = false;
};
