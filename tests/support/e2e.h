// End-to-end support: fresh temporary folders, fixture images, running a
// built program in a given working directory.
//
// The programs under test come from the environment, so one suite serves
// every build:
//   KIV_HEXLIST, KIV_GLYPHGEN, KIV_PICFIT, KIV_PREVIEW, KIV_FONTSTRIP, KIV_SPRITEGEN,
//   KIV_CARDMAKE, KIV_HEXRUN
//                              paths of the programs (the ones built beside
//                              the suite when not set)
//   KIV_RUNNER                 a command that runs them (for example wine),
//                              empty to run them directly
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A new, empty folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

struct Rgba {
    unsigned char r, g, b, a;
};
using PixelFn = std::function<Rgba(int x, int y)>;

// Writes a w x h RGBA PNG whose pixels `pixel` gives.
void writePng(const fs::path& path, int w, int h, const PixelFn& pixel);

std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& bytes);

struct RunResult {
    std::string output;  // standard output, with any CR before an LF removed
    int status;
    std::string errors;  // standard error, for a failure to explain itself (a runner's own messages)
};

// Runs `program` with `workDir` as its working directory, after the shell
// commands `setup` (limits to run it under, for instance), with `args` as
// its arguments (shell words).
RunResult runProgram(const fs::path& program, const fs::path& workDir, const std::string& setup = "",
                     const std::string& args = "");

// Runs a program the suite built for this machine itself (a helper, not a
// program under test): directly, never through KIV_RUNNER.
RunResult runNative(const fs::path& program, const fs::path& workDir, const std::string& args = "");

// The program named by KIV_HEXLIST, KIV_GLYPHGEN, KIV_PICFIT, KIV_PREVIEW,
// KIV_FONTSTRIP, KIV_SPRITEGEN, KIV_CARDMAKE or KIV_HEXRUN, or the one built
// here (empty for hexrun where none is).
fs::path programFromEnv(const char* variable);

// Whether the programs run through KIV_RUNNER: another platform's build.
bool underRunner();

// The folder of the source tree's examples and test fixtures.
fs::path sourceDir();

// The folder of the test games built for the chip (tests/device/games),
// empty where they are not built.
fs::path testGames();

// A program of `size` random bytes (from `seed`, the same everywhere) as
// Intel HEX: code no compiler wrote, for the simulated chip to survive.
std::string randomProgramHex(unsigned seed, std::size_t size);
