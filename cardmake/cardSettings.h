// cardmake's command line: its options, their help, and what they set.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "coverDecision.h"
#include "makeCover.h"

struct Settings {
    CoverOptions cover;
#ifdef KIV_SIMULATED_DEVICE
    CoverSource covers = CoverSource::best;
#else
    CoverSource covers = CoverSource::picture;
#endif
    unsigned jobs = 0;          // 0: one a core
    double runLimit = 60;       // seconds of a game's run
    std::filesystem::path card = ".";
    std::vector<std::string> sources;
};

// Reads the command line into `settings`; false, with the `status` to end
// with, for --help, --version or a bad command line (said as it is found).
bool parseArguments(const std::vector<std::string>& arguments, Settings& settings, int& status);
