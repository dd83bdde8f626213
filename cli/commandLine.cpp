/*
 * Prints the help, version and error texts, handing back the exit status for each, and splits an
 * option from its value.
 */
#include "commandLine.h"

#include <cstdio>

#include "kivVersion.h"

int printHelp(const char* usage)
{
    std::fputs(usage, stdout);
    return 0;
}

int printVersion(const char* program)
{
    std::printf("%s %s\n", program, KIV_VERSION);
    return 0;
}

int badCommandLine(const char* problem, const char* usage)
{
    std::printf("ERROR: %s\n", problem);
    std::fputs(usage, stdout);
    return badCommandLineStatus;
}

OptionArgument::OptionArgument(const std::vector<std::string>& arguments, std::size_t& index)
    : arguments_(arguments), index_(index)
{
    name_ = arguments[index];
    std::size_t equals = name_.find('=');
    // Splits at the first '=', and only after two dashes: "--a=b=c" gives "--a" and "b=c", while
    // "-x=1" stays whole.
    if (name_.rfind("--", 0) == 0 && equals != std::string::npos) {
        value_ = name_.substr(equals + 1);
        name_.erase(equals);
        hasValue_ = true;
    }
}

bool OptionArgument::value(std::string& value)
{
    if (!hasValue_) {
        if (index_ + 1 >= arguments_.size()) return false;
        // Moves the caller's index on, so its loop passes over the value; a second call returns
        // the same value without moving again.
        value_ = arguments_[++index_];
        hasValue_ = true;
    }
    value = value_;
    return true;
}
