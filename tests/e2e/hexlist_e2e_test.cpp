// hexlist run for real: a card folder with the program in it, the artwork
// and results in another working directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "e2e.h"

namespace {

// The 512 page bytes a picture must give: bit b of byte page * 64 + column
// is the pixel in row page * 8 + b, lit when its red is above 128.
std::string expectedPicture(const PixelFn& pixel)
{
    std::string bytes(512, '\0');
    for (int i = 0; i < 512; ++i)
        for (int b = 0; b < 8; ++b)
            if (pixel(i % 64, (i / 64) * 8 + b).r > 128) bytes[i] = static_cast<char>(bytes[i] | (1 << b));
    return bytes;
}

// Where a helper that asks the platform for short names is given
// (KIV_SHORTNAME_HELPER), the programs run on Windows and its file names.
bool windowsNames()
{
    const char* helper = std::getenv("KIV_SHORTNAME_HELPER");
    return helper != nullptr && *helper != '\0';
}

// The short file name the platform gives for a card entry: the helper's
// answer, or else the long name, as on file systems without short names.
std::string shortFileName(const fs::path& entry)
{
    if (!windowsNames()) return entry.filename().string();
    std::string answer = runProgram(std::getenv("KIV_SHORTNAME_HELPER"), entry.parent_path(), "",
                                    "'" + entry.string() + "'")
                             .output;
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

std::string cutAtLastDot(std::string text)
{
    std::size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

struct Expected {
    std::string listLine;  // without CR LF
    std::string shotName;
    std::string pngName;
};

// What the catalogue must say of an entry (names of up to 63 characters).
Expected expectedFor(const fs::path& entry)
{
    std::string longName = entry.filename().string();
    std::string shortStem = cutAtLastDot(shortFileName(entry).substr(0, 15));
    std::string title = cutAtLastDot(longName.substr(0, 31));
    std::string png = longName;
    std::size_t dot = png.rfind('.');
    if (dot != std::string::npos) png.replace(dot + 1, 3, "png");

    std::string line = shortStem;
    line.resize(std::max<std::size_t>(line.size(), 8), ' ');
    line += ' ' + title + std::string(32 - title.size(), ' ');
    return {line, (shortStem + ".sht").substr(0, 15), png};
}

// Console lines by entry: each "File:" line with the lines that follow it.
std::map<std::string, std::vector<std::string>> linesByEntry(const std::string& output)
{
    std::map<std::string, std::vector<std::string>> entries;
    std::istringstream in(output);
    std::string current;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("File: ", 0) == 0) {
            current = line.substr(6);
            EXPECT_EQ(entries.count(current), 0u) << current << " was listed twice";
            entries[current];
        } else {
            entries[current].push_back(line);
        }
    }
    return entries;
}

std::vector<std::string> listLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    EXPECT_EQ(at, bytes.size()) << "list.txt must end in CR LF";
    std::sort(lines.begin(), lines.end());
    return lines;
}

class Hexlist : public ::testing::Test {
protected:
    TempDir cardRoot, workRoot;
    // Folders whose own names are not ASCII: the program finds itself and
    // its entries there, and works there, all the same.
    fs::path card = cardRoot / "Kärtchen ゲーム", work = workRoot / "Работа";
    fs::path program;

    void SetUp() override
    {
        fs::create_directory(card);
        fs::create_directory(work);
        fs::path built = programFromEnv("KIV_HEXLIST");
        program = card / built.filename();
        fs::copy_file(built, program);
    }

    fs::path addEntry(const std::string& name)
    {
        writeFile(card / name, ":00000001FF\r\n");
        return card / name;
    }
};

}  // namespace

TEST_F(Hexlist, CataloguesEveryEntryAndConvertsItsPicture)
{
    struct Entry {
        std::string name;
        PixelFn pixel;   // the picture drawn for it, 64 x 64; none for a failure
        std::string error;  // the entry's message, %s standing for the PNG name
    };
    const PixelFn allRed = [](int, int) { return Rgba{255, 0, 0, 255}; };
    const PixelFn gradient = [](int x, int y) {
        return Rgba{static_cast<unsigned char>((x * 4 + y) % 256), static_cast<unsigned char>(x), 200, 255};
    };
    const PixelFn onePixel = [](int x, int y) {
        return Rgba{static_cast<unsigned char>(x == 5 && y == 10 ? 129 : 128), 255, 255, 255};
    };
    const PixelFn transparent = [](int x, int y) {
        return Rgba{static_cast<unsigned char>((x ^ y) & 1 ? 255 : 0), 0, 0, 0};
    };
    std::vector<Entry> entries = {
        {"game.hex", allRed, ""},
        {"My First Demo.hex", gradient, ""},
        {"a.b.hex", onePixel, ""},
        {"LOUD.HEX", transparent, ""},
        {"Adventures.In.The.Land.Of.Nowhere.hex", gradient, ""},
        // Names in any script, stored as UTF-8 on every platform.
        {"Café.hex", gradient, ""},
        {"Ёлка на ёлке.hex", allRed, ""},
        {"ゼルダ.hex", onePixel, ""},
        {"🚀 Rocket.hex", transparent, ""},
        {"missing.hex", nullptr, "ERROR: Could not open file %s"},
        {"broken.hex", nullptr, "ERROR: Could not open file %s"},
        {"short.hex", nullptr, "ERROR: %s - Unexpected image height 32"},
        {"small.hex", nullptr, "ERROR: %s - Unexpected image width 32"},
        {"wide.hex", nullptr, "ERROR: %s - Unexpected image width 65"},
    };
    // Windows matches the pattern against short names too, so a name whose
    // extension only starts with hex is listed through its short name
    // (TINY~1.HEX); elsewhere it is not listed.
    const PixelFn checkers = [](int x, int y) {
        return Rgba{static_cast<unsigned char>(((x / 4 + y / 4) & 1) * 255), 0, 0, 255};
    };
    if (windowsNames())
        entries.push_back({"Tiny.hexagon", checkers, ""});
    else
        writeFile(card / "Tiny.hexagon", "x");

    std::map<std::string, std::vector<std::string>> expectedConsole;
    std::vector<std::string> expectedLines;
    std::map<std::string, std::string> expectedPictures;
    for (const Entry& e : entries) {
        Expected names = expectedFor(addEntry(e.name));
        expectedLines.push_back(names.listLine);
        if (e.pixel) {
            writePng(work / names.pngName, 64, 64, e.pixel);
            expectedConsole[e.name] = {"Generating " + names.shotName};
            expectedPictures[names.shotName] = expectedPicture(e.pixel);
        } else {
            std::string message = e.error;
            message.replace(message.find("%s"), 2, names.pngName);
            expectedConsole[e.name] = {message};
        }
    }
    writeFile(work / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    writePng(work / "short.png", 64, 32, [](int, int) { return Rgba{255, 255, 255, 255}; });
    writePng(work / "small.png", 32, 32, [](int, int) { return Rgba{255, 255, 255, 255}; });
    writePng(work / "wide.png", 65, 1, [](int, int) { return Rgba{255, 255, 255, 255}; });
    // Not catalogued: a folder named like an entry, and other files.
    fs::create_directory(card / "folder.hex");
    writeFile(card / "notes.txt", "x");
    writeFile(card / "game.hex.bak", "x");
    // A refused picture leaves an existing picture file as it was.
    std::string shortShot = expectedFor(card / "short.hex").shotName;
    writeFile(work / shortShot, "older picture");

    std::sort(expectedLines.begin(), expectedLines.end());
    RunResult run = runProgram(program, work);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(linesByEntry(run.output), expectedConsole) << run.output;
    EXPECT_EQ(listLines(readFile(work / "list.txt")), expectedLines);
    for (const auto& [shotName, bytes] : expectedPictures) {
        SCOPED_TRACE(shotName);
        EXPECT_EQ(readFile(work / shotName), bytes);
    }
    EXPECT_EQ(readFile(work / shortShot), "older picture");
    EXPECT_FALSE(fs::exists(card / "list.txt")) << "results belong in the working directory";
}

TEST_F(Hexlist, ReadsEveryPngEncoding)
{
    // Palette with transparency, 16 bits a channel, interlaced: drawn by
    // tests/fixtures/makeEncodedPngs.py with red ((x * 5 + y * 3) % 16) * 17.
    const PixelFn pattern = [](int x, int y) {
        return Rgba{static_cast<unsigned char>(((x * 5 + y * 3) % 16) * 17), 0, 0, 255};
    };
    for (const char* stem : {"palette-trns", "rgb16", "interlaced"}) {
        addEntry(std::string(stem) + ".hex");
        fs::copy_file(sourceDir() / "tests/fixtures" / (std::string(stem) + ".png"), work / (std::string(stem) + ".png"));
    }
    RunResult run = runProgram(program, work);
    EXPECT_EQ(run.status, 0);
    for (const char* stem : {"palette-trns", "rgb16", "interlaced"}) {
        SCOPED_TRACE(stem);
        EXPECT_EQ(readFile(work / expectedFor(card / (std::string(stem) + ".hex")).shotName), expectedPicture(pattern));
    }
}

TEST_F(Hexlist, TakesAnyImageTheDecoderReadsSafely)
{
    // A JPEG under a .png name is a picture like any other (64 x 64, all
    // red, written by stb_image_write's JPEG encoder at quality 90).
    addEntry("photo.hex");
    fs::copy_file(sourceDir() / "tests/fixtures/red-64x64.jpg", work / "photo.png");
    // JPEGs whose Huffman table has more codes than the table holds (found
    // by fuzzing): the decoder would write past it, so they are refused
    // unread. The second hides its markers behind fill bytes.
    addEntry("evil.hex");
    fs::copy_file(sourceDir() / "tests/fixtures/jpeg-huffman-overflow.jpg", work / "evil.png");
    addEntry("sly.hex");
    fs::copy_file(sourceDir() / "tests/fixtures/jpeg-huffman-overflow-fill.jpg", work / "sly.png");
    // A camera's JPEG: its Exif block, which the decoder skips whole, holds
    // bytes that would read as an oversized Huffman table anywhere else.
    addEntry("camera.hex");
    {
        std::string jpeg = readFile(sourceDir() / "tests/fixtures/red-64x64.jpg");
        std::string exif = std::string("Exif\0\0", 6) + "\xFF\xC4\x01\x13\x00" + std::string(16, '\xFF') + "thumbnail";
        std::string segment = "\xFF\xE1" + std::string(1, static_cast<char>((exif.size() + 2) >> 8)) +
                              std::string(1, static_cast<char>((exif.size() + 2) & 0xFF)) + exif;
        writeFile(work / "camera.png", jpeg.substr(0, 2) + segment + jpeg.substr(2));
    }
    // A JPEG whose scan uses a Huffman table no segment defines.
    addEntry("undefined.hex");
    fs::copy_file(sourceDir() / "tests/fixtures/jpeg-undefined-table.jpg", work / "undefined.png");
    // Binary PNM: 8 bits a sample is read; 16 bits would overflow the
    // decoder's buffer, so it is refused.
    addEntry("netpbm.hex");
    writeFile(work / "netpbm.png", "P6\n# drawn by the test\n64 64\n255\n" + std::string(64 * 64 * 3, '\xFF'));
    addEntry("deep.hex");
    fs::copy_file(sourceDir() / "tests/fixtures/pnm-16-bit.pnm", work / "deep.png");
    // A 376-byte PNG whose chunk claims more bytes than the file has: the
    // decoder would ask for 2 GiB before finding out.
    addEntry("vast.hex");
    fs::copy_file(sourceDir() / "tests/fixtures/png-chunk-longer-than-file.png", work / "vast.png");

    RunResult run = runProgram(program, work);
    EXPECT_EQ(run.status, 0);
    std::map<std::string, std::vector<std::string>> expected = {
        {"photo.hex", {"Generating " + expectedFor(card / "photo.hex").shotName}},
        {"camera.hex", {"Generating " + expectedFor(card / "camera.hex").shotName}},
        {"evil.hex", {"ERROR: Could not open file evil.png"}},
        {"sly.hex", {"ERROR: Could not open file sly.png"}},
        {"undefined.hex", {"ERROR: Could not open file undefined.png"}},
        {"vast.hex", {"ERROR: Could not open file vast.png"}},
        {"netpbm.hex", {"Generating " + expectedFor(card / "netpbm.hex").shotName}},
        {"deep.hex", {"ERROR: Could not open file deep.png"}},
    };
    EXPECT_EQ(linesByEntry(run.output), expected) << run.output;
    EXPECT_EQ(readFile(work / expectedFor(card / "photo.hex").shotName), std::string(512, '\xFF'));
    EXPECT_EQ(readFile(work / expectedFor(card / "camera.hex").shotName), std::string(512, '\xFF'));
    EXPECT_EQ(readFile(work / expectedFor(card / "netpbm.hex").shotName), std::string(512, '\xFF'));
}

TEST_F(Hexlist, FolderWithoutEntriesGivesAnEmptyCatalogue)
{
    writeFile(work / "list.txt", "an older catalogue\r\n");
    RunResult run = runProgram(program, work);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(fs::exists(work / "list.txt"));
    EXPECT_EQ(readFile(work / "list.txt"), "");
}

TEST_F(Hexlist, CatalogueThatCannotBeCreatedEndsTheRun)
{
    addEntry("game.hex");
    writePng(work / "game.png", 64, 64, [](int, int) { return Rgba{255, 0, 0, 255}; });
    fs::create_directory(work / "list.txt");
    RunResult run = runProgram(program, work);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "ERROR: Unable to open output file list.txt\n");
    EXPECT_FALSE(fs::exists(work / expectedFor(card / "game.hex").shotName));
}
