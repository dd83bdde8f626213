#include "e2e.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "kiv-e2e-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests make files read-only; give the owner its rights back first.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void writePng(const fs::path& path, int w, int h, const PixelFn& pixel)
{
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba p = pixel(x, y);
            unsigned char* at = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            at[0] = p.r;
            at[1] = p.g;
            at[2] = p.b;
            at[3] = p.a;
        }
    if (!stbi_write_png(path.string().c_str(), w, h, 4, rgba.data(), w * 4))
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

namespace {

std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

namespace {

RunResult runOnce(const fs::path& program, const fs::path& workDir, const std::string& setup, const char* runner,
                  const std::string& args)
{
    // Standard error goes to a file of its own, outside the folder the
    // program works in, which tests compare whole.
    static int runs = 0;
    const fs::path errors = fs::temp_directory_path() /
                            ("kiv-e2e-stderr-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    std::string command = setup + "cd " + quoted(workDir.string()) + " && " + (runner ? std::string(runner) + " " : "") +
                          quoted(program.string()) + " " + args + " 2>" + quoted(errors.string());
    RunResult result{"", -1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::error_code error;
    if (fs::exists(errors, error)) result.errors = readFile(errors);
    fs::remove(errors, error);
    // A Windows console program ends its lines in CR LF.
    std::string plain;
    for (std::size_t i = 0; i < result.output.size(); ++i)
        if (!(result.output[i] == '\r' && i + 1 < result.output.size() && result.output[i + 1] == '\n'))
            plain += result.output[i];
    result.output = plain;
    return result;
}

// Under load, a Wine process now and then loses its connection to the
// wineserver before the program itself has run ("wine client error: ...
// Connection reset by peer", status 1, nothing printed). That is Wine's
// failure, not the program's: such a run is made again, and said so.
// (Standard error goes to a file rather than a pipe: a process Wine starts
// may keep it open long after the program has ended.)
RunResult runCommand(const fs::path& program, const fs::path& workDir, const std::string& setup, const char* runner,
                     const std::string& args)
{
    RunResult result = runOnce(program, workDir, setup, runner, args);
    // Under a limit on file sizes the runner's complaint cannot reach its
    // file: a run that ended in failure having printed nothing at all is
    // taken for the same failure (every program of ours says why it fails).
    const auto lost = [&] {
        return runner != nullptr && (result.errors.find("wine client error") != std::string::npos ||
                                     (result.status != 0 && result.output.empty() && result.errors.empty()));
    };
    for (int again = 0; again < 2 && lost(); ++again) {
        std::fprintf(stderr, "Wine lost its wineserver (%s); running %s again\n",
                     result.errors.empty() ? "status 1, nothing printed"
                                           : result.errors.substr(0, result.errors.find('\n')).c_str(),
                     program.filename().string().c_str());
        result = runOnce(program, workDir, setup, runner, args);
    }
    return result;
}

}  // namespace

RunResult runProgram(const fs::path& program, const fs::path& workDir, const std::string& setup, const std::string& args)
{
    return runCommand(program, workDir, setup, std::getenv("KIV_RUNNER"), args);
}

RunResult runNative(const fs::path& program, const fs::path& workDir, const std::string& args)
{
    return runCommand(program, workDir, "", nullptr, args);
}

fs::path programFromEnv(const char* variable)
{
    const char* path = std::getenv(variable);
    if (path != nullptr && *path != '\0') return path;
    const std::string name = variable;
    if (name == "KIV_PICFIT") return KIV_BUILT_PICFIT;
    if (name == "KIV_PREVIEW") return KIV_BUILT_PREVIEW;
    if (name == "KIV_SPRITEGEN") return KIV_BUILT_SPRITEGEN;
#ifdef KIV_BUILT_FONTSTRIP
    if (name == "KIV_FONTSTRIP") return KIV_BUILT_FONTSTRIP;
#endif
#ifdef KIV_BUILT_CARDMAKE
    if (name == "KIV_CARDMAKE") return KIV_BUILT_CARDMAKE;
#endif
    if (name == "KIV_HEXRUN") {
#ifdef KIV_BUILT_HEXRUN
        return KIV_BUILT_HEXRUN;
#else
        return {};
#endif
    }
    return name == "KIV_HEXLIST" ? KIV_BUILT_HEXLIST : KIV_BUILT_GLYPHGEN;
}

bool underRunner()
{
    const char* runner = std::getenv("KIV_RUNNER");
    return runner != nullptr && *runner != '\0';
}

fs::path sourceDir() { return KIV_SOURCE_DIR; }

fs::path testGames()
{
#ifdef KIV_TEST_GAMES
    return KIV_TEST_GAMES;
#else
    return {};
#endif
}

std::string randomProgramHex(unsigned seed, std::size_t size)
{
    std::uint32_t state = seed * 2654435761u + 1;
    std::string hex;
    char line[64];
    for (std::size_t at = 0; at < size; at += 16) {
        const std::size_t count = std::min<std::size_t>(16, size - at);
        unsigned sum = static_cast<unsigned>(count + (at >> 8) + (at & 0xFF));
        std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(count), static_cast<unsigned>(at));
        hex += line;
        for (std::size_t i = 0; i < count; ++i) {
            state = state * 1103515245u + 12345u;
            const unsigned byte = (state >> 16) & 0xFF;
            sum += byte;
            std::snprintf(line, sizeof line, "%02X", byte);
            hex += line;
        }
        std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        hex += line;
    }
    return hex + ":00000001FF\n";
}
