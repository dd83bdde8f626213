// cardmake run for real: collections of games of the test's own making
// (Intel HEX programs, INI files, pictures of every kind) made into a card,
// which is then compared byte for byte with what the inputs call for: the
// programs as they were, list.txt, and each cover as picfit makes it and
// hexlist converts it. The card is read back by preview.

#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "e2e.h"
#include "../device/games/titlePictures.h"

namespace {

// --- Programs -------------------------------------------------------------

// `size` bytes of a program, different for each seed. Run on the chip it
// stops at once (cli, sleep), so that a game without a picture gets no
// cover from its title screen either.
std::string programBytes(int seed, std::size_t size)
{
    std::string bytes(size, '\0');
    unsigned state = 2654435761u * static_cast<unsigned>(seed + 1);
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 16);
    }
    return std::string("\xF8\x94\x88\x95").substr(0, size) + bytes.substr(std::min<std::size_t>(size, 4));
}

std::string hexByte(unsigned value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// One Intel HEX record with its checksum (the two's complement of the sum
// of its bytes).
std::string hexRecord(unsigned type, unsigned address, const std::string& data)
{
    std::string bytes;
    bytes += static_cast<char>(data.size());
    bytes += static_cast<char>(address >> 8);
    bytes += static_cast<char>(address);
    bytes += static_cast<char>(type);
    bytes += data;
    unsigned sum = 0;
    std::string record = ":";
    for (char c : bytes) {
        sum += static_cast<unsigned char>(c);
        record += hexByte(static_cast<unsigned char>(c));
    }
    return record + hexByte(0x100u - (sum & 0xFFu));
}

// A program as an Intel HEX file: data records of 16 bytes from address
// 0, then the end-of-file record, each line ended by `lineEnd`.
std::string intelHex(const std::string& program, const std::string& lineEnd = "\n")
{
    std::string text;
    for (std::size_t at = 0; at < program.size(); at += 16)
        text += hexRecord(0, static_cast<unsigned>(at), program.substr(at, 16)) + lineEnd;
    return text + hexRecord(1, 0, "") + lineEnd;
}

std::string gameHex(int seed, std::size_t size = 300) { return intelHex(programBytes(seed, size)); }

// --- Pictures ---------------------------------------------------------------

// A two-tone title screen of the display's size, 128 x 64: a pattern that
// reaches every edge in both colours, so there is no margin to cut.
Rgba screenPixel(int x, int y, Rgba ink, Rgba ground)
{
    bool lit = (x * 3 + y * 5) % 7 < 3 || (x > 20 && x < 100 && y > 24 && y < 40);
    return lit ? ink : ground;
}

const Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255}, amber{255, 176, 0, 255}, navy{0, 0, 80, 255};

void writeScreen(const fs::path& path)
{
    writePng(path, 128, 64, [](int x, int y) { return screenPixel(x, y, white, black); });
}

// The same kind of screen blown up 2x, in other colours.
void writeScreen2x(const fs::path& path)
{
    writePng(path, 256, 128, [](int x, int y) { return screenPixel(x / 2, y / 2, amber, navy); });
}

// A screen inside a plain margin of its ground colour: 128 x 64 once the
// margin is cut away.
void writeFramedScreen(const fs::path& path)
{
    writePng(path, 168, 100, [](int x, int y) {
        if (x < 20 || x >= 148 || y < 18 || y >= 82) return black;
        return screenPixel(x - 20, y - 18, white, black);
    });
}

// A two-tone banner, 300 x 60: no multiple of 128 x 64.
void writeBanner(const fs::path& path)
{
    writePng(path, 300, 60, [](int x, int y) { return ((x / 6) % 3 == 0 || (y / 5) % 4 == 1) ? white : black; });
}

// A two-tone picture 100 x 64: two colours, but not the display's shape.
void writeNarrow(const fs::path& path)
{
    writePng(path, 100, 64, [](int x, int y) { return screenPixel(x, y, white, black); });
}

// A photo: a sky gradient, a sun, the ground.
Rgba photoPixel(int x, int y, int w, int h)
{
    if (y > h * 2 / 3) return Rgba{30, static_cast<unsigned char>(60 + x * 80 / w), 20, 255};
    int dx = x - w * 3 / 4, dy = y - h / 4;
    if (dx * dx + dy * dy < w * w / 64) return Rgba{255, 240, 120, 255};
    return Rgba{static_cast<unsigned char>(40 + y * 120 / h), 80, 200, 255};
}

void writePhoto(const fs::path& path, int w = 160, int h = 120)
{
    writePng(path, w, h, [w, h](int x, int y) { return photoPixel(x, y, w, h); });
}

std::vector<unsigned char> photoRgb(int w, int h)
{
    std::vector<unsigned char> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba p = photoPixel(x, y, w, h);
            rgb.insert(rgb.end(), {p.r, p.g, p.b});
        }
    return rgb;
}

void writeJpegPhoto(const fs::path& path)
{
    std::vector<unsigned char> rgb = photoRgb(120, 90);
    if (!stbi_write_jpg(path.string().c_str(), 120, 90, 3, rgb.data(), 90))
        throw std::runtime_error("cannot write " + path.string());
}

void writeBmpPhoto(const fs::path& path)
{
    std::vector<unsigned char> rgb = photoRgb(96, 128);
    if (!stbi_write_bmp(path.string().c_str(), 96, 128, 3, rgb.data()))
        throw std::runtime_error("cannot write " + path.string());
}

void writePpmPhoto(const fs::path& path)
{
    std::vector<unsigned char> rgb = photoRgb(80, 80);
    writeFile(path, "P6\n80 80\n255\n" + std::string(rgb.begin(), rgb.end()));
}

// A file with a picture's name that no decoder reads.
void writeBroken(const fs::path& path) { writeFile(path, "\x89PNG\r\n\x1a\nnot really a picture"); }

enum class Kind { screen, screen2x, framedScreen, banner, narrow, photo, jpeg, bmp, ppm, broken };

void writePicture(const fs::path& path, Kind kind)
{
    switch (kind) {
    case Kind::screen: return writeScreen(path);
    case Kind::screen2x: return writeScreen2x(path);
    case Kind::framedScreen: return writeFramedScreen(path);
    case Kind::banner: return writeBanner(path);
    case Kind::narrow: return writeNarrow(path);
    case Kind::photo: return writePhoto(path);
    case Kind::jpeg: return writeJpegPhoto(path);
    case Kind::bmp: return writeBmpPhoto(path);
    case Kind::ppm: return writePpmPhoto(path);
    case Kind::broken: return writeBroken(path);
    }
}

// --- What the card must hold --------------------------------------------

// A line of list.txt: the name padded to 8, a space, the title padded to 32
// bytes, CR LF.
std::string listLine(const std::string& name, const std::string& title)
{
    return name + std::string(name.size() < 8 ? 8 - name.size() : 0, ' ') + ' ' + title +
           std::string(title.size() < 32 ? 32 - title.size() : 0, ' ') + "\r\n";
}

// Every file under `dir` (path relative to it, with / between folders) with
// its bytes; but CARD.INI, the card's choices, which tests of it read on
// its own (choicesIn).
std::map<std::string, std::string> filesIn(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(dir)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename() != "CARD.INI")
            files[fs::relative(entry.path(), dir).generic_string()] = readFile(entry.path());
    return files;
}

// CARD.INI's sections, past the comments it starts with.
std::string choicesIn(const fs::path& card)
{
    const std::string text = readFile(card / "CARD.INI");
    const std::size_t first = text.find("\r\n[");
    return first == std::string::npos ? "" : text.substr(first + 2);
}

// The 512 page bytes of a 64 x 64 picture as hexlist converts it: bit b of
// byte page * 64 + column is the pixel in row page * 8 + b, lit when its
// red is above 128. Empty when it is no such picture.
std::string pageBytesOf(const fs::path& png)
{
    int w, h, n;
    unsigned char* rgba = stbi_load(png.string().c_str(), &w, &h, &n, 4);
    if (rgba == nullptr) return "";
    std::string bytes;
    if (w == 64 && h == 64) {
        bytes.assign(512, '\0');
        for (int i = 0; i < 512; ++i)
            for (int b = 0; b < 8; ++b)
                if (rgba[(((i / 64) * 8 + b) * 64 + i % 64) * 4] > 128) bytes[i] = static_cast<char>(bytes[i] | (1 << b));
    }
    stbi_image_free(rgba);
    return bytes;
}

// Output lines with any backslash of a Windows path made a slash.
std::string slashed(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class Cardmake : public ::testing::Test {
protected:
    TempDir root;
    fs::path program = programFromEnv("KIV_CARDMAKE");
    int scratchCount = 0;

    // Runs cardmake in the test's folder.
    RunResult cardmake(const std::string& args) { return runProgram(program, root.path(), "", args); }

    // Writes a file under the test's folder, making its folders.
    fs::path put(const std::string& relative, const std::string& bytes)
    {
        fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        writeFile(path, bytes);
        return path;
    }

    fs::path putPicture(const std::string& relative, Kind kind)
    {
        fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        writePicture(path, kind);
        return path;
    }

    // The .sht the card must hold for a picture: the built picfit run on it
    // with `options`, its cover's page bytes.
    std::string coverOf(const std::string& picture, const std::string& options = "")
    {
        fs::path out = root / ("picfit-" + std::to_string(++scratchCount));
        fs::create_directories(out);
        RunResult run = runProgram(programFromEnv("KIV_PICFIT"), root.path(), "",
                                   "-o '" + out.filename().string() + "' " + options + " '" + picture + "'");
        EXPECT_EQ(run.status, 0) << picture << ": " << run.output;
        std::string bytes;
        for (const auto& entry : fs::directory_iterator(out)) bytes = pageBytesOf(entry.path());
        fs::remove_all(out);
        EXPECT_EQ(bytes.size(), 512u) << "picfit made no cover of " << picture;
        return bytes;
    }

    // preview's text form of the card.
    RunResult previewCard(const std::string& card = "card")
    {
        return runProgram(programFromEnv("KIV_PREVIEW"), root.path(), "", "--ascii '" + card + "/list.txt'");
    }
};

}  // namespace

// A collection as people keep one: games in folders by genre, an INI file
// here and there, art of every kind beside them, and a few surprises.
TEST_F(Cardmake, MakesACardFromNestedCollections)
{
    std::map<std::string, std::string> programs;  // card name -> source path
    auto game = [&](const std::string& path, int seed) {
        put(path, gameHex(seed, 200 + 16 * seed));
        return path;
    };
    // Title from an INI file with a byte-order mark, CR LF and spaces; the
    // 2x title screen is the one that shows the display.
    programs["LIONTAME"] = game("src/Action/Lion Tamer/LT.HEX", 1);
    put("src/Action/Lion Tamer/Game.INI", "\xEF\xBB\xBF[info]\r\nauthor=Someone\r\n Title = Lion Tamer \r\n");
    putPicture("src/Action/Lion Tamer/screen-2x.png", Kind::screen2x);
    putPicture("src/Action/Lion Tamer/banner.png", Kind::banner);
    putPicture("src/Action/Lion Tamer/photo.jpg", Kind::jpeg);
    // Title from the folder, picture named title.
    programs["STARBLAS"] = game("src/Action/Shooters/Star Blaster/blaster.hex", 2);
    putPicture("src/Action/Shooters/Star Blaster/title.png", Kind::screen);
    putPicture("src/Action/Shooters/Star Blaster/shot.png", Kind::photo);
    // Two games titled Tetris; the folder's cover picture wins over the
    // picture named like the title.
    programs["TETRIS"] = game("src/Puzzle/Blocks/blocks.hex", 3);
    put("src/Puzzle/Blocks/blocks.ini", "title=Tetris\n");
    putPicture("src/Puzzle/Blocks/Tetris.png", Kind::banner);
    putPicture("src/Puzzle/Blocks/cover.png", Kind::photo);
    programs["TETRIS2"] = game("src/Puzzle/Tetris/tetris2.hex", 4);
    putPicture("src/Puzzle/Tetris/banner.png", Kind::banner);
    // Two games in one folder: titled by their files, each with only the
    // pictures named after it; the folder's cover and INI are neither's.
    programs["PONG"] = game("src/Puzzle/Mixed/pong.hex", 5);
    programs["SNAKE"] = game("src/Puzzle/Mixed/snake.hex", 6);
    put("src/Puzzle/Mixed/game.ini", "title=Not Either\n");
    putPicture("src/Puzzle/Mixed/pong.png", Kind::photo);
    putPicture("src/Puzzle/Mixed/snake-title.png", Kind::screen);
    putPicture("src/Puzzle/Mixed/cover.png", Kind::banner);
    // A Japanese title, its picture named like it.
    programs["GAME"] = game("src/Puzzle/ゼルダ/z.hex", 7);
    put("src/Puzzle/ゼルダ/game.ini", "title=ゼルダの伝説\r\n");
    putPicture("src/Puzzle/ゼルダ/ゼルダの伝説.png", Kind::photo);
    // A broken picture, then the next.
    programs["BROKENAR"] = game("src/Retro/Broken Art/ba.hex", 8);
    putPicture("src/Retro/Broken Art/ba.png", Kind::broken);
    putPicture("src/Retro/Broken Art/zz.png", Kind::photo);
    // No picture at all; and the same program again under another title.
    programs["GHOST"] = game("src/Retro/Ghost/ghost.hex", 9);
    put("src/Retro/Spook/spook.hex", readFile(root / "src/Retro/Ghost/ghost.hex"));
    // Folders named in other scripts.
    programs["GAME2"] = game("src/Retro/Ёлка/elka.hex", 10);
    putPicture("src/Retro/Ёлка/cover.png", Kind::screen2x);
    programs["ROCKET"] = game("src/Retro/🚀 Rocket/r.hex", 11);
    putPicture("src/Retro/🚀 Rocket/rocket.jpg", Kind::jpeg);
    // A game in the source folder itself: titled by its file, the INI
    // beside it not its own.
    programs["SOLO"] = game("src/solo.hex", 12);
    put("src/game.ini", "title=Not Solo\n");
    putPicture("src/solo.png", Kind::photo);
    put("src/notes.txt", "not a game");

    RunResult run = cardmake("-o card --covers picture src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(slashed(run.output),
              "Added \"Lion Tamer\" as LIONTAME.HEX, cover from src/Action/Lion Tamer/screen-2x.png\n"
              "Added \"Star Blaster\" as STARBLAS.HEX, cover from src/Action/Shooters/Star Blaster/title.png\n"
              "Added \"Tetris\" as TETRIS.HEX, cover from src/Puzzle/Blocks/cover.png\n"
              "Added \"pong\" as PONG.HEX, cover from src/Puzzle/Mixed/pong.png\n"
              "Added \"snake\" as SNAKE.HEX, cover from src/Puzzle/Mixed/snake-title.png\n"
              "Added \"Tetris\" as TETRIS2.HEX, cover from src/Puzzle/Tetris/banner.png\n"
              "Added \"ゼルダの伝説\" as GAME.HEX, cover from src/Puzzle/ゼルダ/ゼルダの伝説.png\n"
              "WARNING: src/Retro/Broken Art/ba.png: not a picture the decoder reads; trying the next picture\n"
              "Added \"Broken Art\" as BROKENAR.HEX, cover from src/Retro/Broken Art/zz.png\n"
              "Added \"Ghost\" as GHOST.HEX, no picture, and its game showed only blank screens: listed without a cover\n"
              "Kept \"Spook\": its program is already on the card as GHOST.HEX\n"
              "Added \"Ёлка\" as GAME2.HEX, cover from src/Retro/Ёлка/cover.png\n"
              "Added \"🚀 Rocket\" as ROCKET.HEX, cover from src/Retro/🚀 Rocket/rocket.jpg\n"
              "Added \"solo\" as SOLO.HEX, cover from src/solo.png\n"
              "Card card: 12 added, 1 already there, 0 refused; list.txt lists 12 games\n");

    // Title order, ASCII letters of either case alike, ties by name.
    std::map<std::string, std::string> expected;
    expected["list.txt"] = listLine("BROKENAR", "Broken Art") + listLine("GHOST", "Ghost") +
                           listLine("LIONTAME", "Lion Tamer") + listLine("PONG", "pong") +
                           listLine("SNAKE", "snake") + listLine("SOLO", "solo") +
                           listLine("STARBLAS", "Star Blaster") + listLine("TETRIS", "Tetris") +
                           listLine("TETRIS2", "Tetris") + listLine("GAME2", "Ёлка") +
                           listLine("GAME", "ゼルダの伝説") + listLine("ROCKET", "🚀 Rocket");
    for (const auto& [name, source] : programs) expected[name + ".HEX"] = readFile(root / source);
    const std::map<std::string, std::string> covers = {
        {"LIONTAME", "src/Action/Lion Tamer/screen-2x.png"},
        {"STARBLAS", "src/Action/Shooters/Star Blaster/title.png"},
        {"TETRIS", "src/Puzzle/Blocks/cover.png"},
        {"TETRIS2", "src/Puzzle/Tetris/banner.png"},
        {"PONG", "src/Puzzle/Mixed/pong.png"},
        {"SNAKE", "src/Puzzle/Mixed/snake-title.png"},
        {"GAME", "src/Puzzle/ゼルダ/ゼルダの伝説.png"},
        {"BROKENAR", "src/Retro/Broken Art/zz.png"},
        {"GAME2", "src/Retro/Ёлка/cover.png"},
        {"ROCKET", "src/Retro/🚀 Rocket/rocket.jpg"},
        {"SOLO", "src/solo.png"},
    };
    for (const auto& [name, picture] : covers) expected[name + ".sht"] = coverOf(picture);
    std::map<std::string, std::string> card = filesIn(root / "card");
    EXPECT_EQ(card, expected);

    // preview reads the card back: every picture there but Ghost's.
    RunResult shown = previewCard();
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_EQ(occurrences(shown.output, "[missing]"), 1u) << shown.output;
    EXPECT_NE(shown.output.find("\nGhost\n[missing]\n"), std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("not an 8.3 name"), std::string::npos) << shown.output;
    EXPECT_EQ(occurrences(shown.output, "\n[") , 1u) << shown.output;

    // Again with the same sources: every game is there, no byte changes.
    run = cardmake("-o card --covers picture src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(filesIn(root / "card"), card);
    std::vector<std::string> lines = linesOf(slashed(run.output));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Card card: 0 added, 13 already there, 0 refused; list.txt lists 12 games");
    EXPECT_EQ(occurrences(run.output, "Added "), 0u) << run.output;
    EXPECT_EQ(occurrences(run.output, "Kept "), 13u) << run.output;
    EXPECT_NE(run.output.find("Kept \"Lion Tamer\": its program is already on the card as LIONTAME.HEX\n"),
              std::string::npos)
        << run.output;
}

// Where the title comes from: the INI file of a game's own folder, the
// folder's name, the file's name; cut to 31 bytes at a character.
TEST_F(Cardmake, TitlesComeFromTheIniTheFolderOrTheFile)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // under src; "" for a program
        std::string sources;
        std::string list;  // list.txt
    };
    const std::string ascii33 = "Adventures In The Land Of Nowhere";
    std::string cyrillic16, rockets8;
    for (int i = 0; i < 16; ++i) cyrillic16 += "Ж";  // 2 bytes each: 32
    for (int i = 0; i < 8; ++i) rockets8 += "🚀";     // 4 bytes each: 32
    const std::vector<Case> cases = {
        {"the folder's name", {{"Space Race/sr.hex", ""}}, "src", listLine("SPACERAC", "Space Race")},
        {"an INI file", {{"Space Race/sr.hex", ""}, {"Space Race/game.ini", "title=Star Race\n"}}, "src",
         listLine("STARRACE", "Star Race")},
        {"an INI file of any case, with a byte-order mark, CR LF, a section, spaces and the key in capitals",
         {{"Space Race/sr.hex", ""},
          {"Space Race/INFO.INI", "\xEF\xBB\xBF[game]\r\nauthor=me\r\n  TITLE  =  Star Race  \r\nyear=1999\r\n"}},
         "src", listLine("STARRACE", "Star Race")},
        {"the first title line, not a key that ends in title",
         {{"Space Race/sr.hex", ""}, {"Space Race/game.ini", "subtitle=No\ntitle=Yes One\ntitle=No Two\n"}}, "src",
         listLine("YESONE", "Yes One")},
        {"an empty title: the folder's name",
         {{"Space Race/sr.hex", ""}, {"Space Race/game.ini", "title=   \r\n"}}, "src",
         listLine("SPACERAC", "Space Race")},
        {"an INI file without a title", {{"Space Race/sr.hex", ""}, {"Space Race/game.ini", "name=Other\n"}}, "src",
         listLine("SPACERAC", "Space Race")},
        {"a folder of two games: the files' names",
         {{"Pair/alpha.hex", ""}, {"Pair/beta.hex", ""}, {"Pair/game.ini", "title=Not These\n"}}, "src",
         listLine("ALPHA", "alpha") + listLine("BETA", "beta")},
        {"a game in the source folder itself: the file's name",
         {{"solo.hex", ""}, {"game.ini", "title=Not Solo\n"}}, "src", listLine("SOLO", "solo")},
        {"a .hex file given: the file's name",
         {{"Space Race/sr.hex", ""}, {"Space Race/game.ini", "title=Star Race\n"}}, "'src/Space Race/sr.hex'",
         listLine("SR", "sr")},
        {"deep in folders", {{"A/B/C/D/Deep Game/x.hex", ""}}, "src", listLine("DEEPGAME", "Deep Game")},
        {"a .hex of any case", {{"Loud/LOUD.HeX", ""}}, "src", listLine("LOUD", "Loud")},
        {"a long title cut to 31 bytes", {{ascii33 + "/a.hex", ""}}, "src",
         listLine("ADVENTUR", ascii33.substr(0, 31))},
        {"a long Cyrillic title cut at a character", {{cyrillic16 + "/a.hex", ""}}, "src",
         listLine("GAME", cyrillic16.substr(0, 30))},
        {"a long title of emoji cut at a character",
         {{"x/a.hex", ""}, {"x/game.ini", "title=" + rockets8 + "\n"}}, "src", listLine("GAME", rockets8.substr(0, 28))},
    };
    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "src");
        fs::remove_all(root / "card");
        for (const auto& [path, text] : c.files) put("src/" + path, text.empty() ? gameHex(++seed) : text);
        RunResult run = cardmake("-o card " + c.sources);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readFile(root / "card/list.txt"), c.list) << run.output;
    }
}

// The short names: ASCII letters and digits of the title, upper case, the
// first 8; GAME when none are left; a number where a name is taken.
TEST_F(Cardmake, ShortNamesComeFromTheTitlesAsciiLettersAndDigits)
{
    const std::vector<std::pair<std::string, std::string>> games = {
        // folder (the title), name
        {"Café Racer", "CAFRACER"}, {"Space-Race! 2", "SPACERAC"}, {"x", "X"},
        {"Ёлка 2", "2"},           {"ゼルダ", "GAME"},           {"🎮🎲", "GAME2"},
        {"🚀 Rocket", "ROCKET"},
    };
    std::string list;
    for (std::size_t i = 0; i < games.size(); ++i) {
        const auto& [title, name] = games[i];
        put("src/" + title + "/game.hex", gameHex(static_cast<int>(i)));
        putPicture("src/" + title + "/" + title + ".png", Kind::photo);
        list += listLine(name, title);
    }
    RunResult run = cardmake("-o card src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(root / "card/list.txt"), list);
    for (std::size_t i = 0; i < games.size(); ++i) {
        const auto& [title, name] = games[i];
        SCOPED_TRACE(title);
        EXPECT_EQ(readFile(root / "card" / (name + ".HEX")), readFile(root / "src" / title / "game.hex"));
        EXPECT_EQ(readFile(root / "card" / (name + ".sht")), coverOf("src/" + title + "/" + title + ".png"));
    }
    RunResult shown = previewCard();
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_EQ(shown.output.find("[missing]"), std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("not an 8.3 name"), std::string::npos) << shown.output;
}

TEST_F(Cardmake, TakenNamesGetTheNextFreeNumber)
{
    struct Case {
        std::string title;
        std::vector<std::string> names;  // in the order of the games' paths
    };
    const std::vector<Case> cases = {
        {"Lion Tamer",
         {"LIONTAME", "LIONTAM2", "LIONTAM3", "LIONTAM4", "LIONTAM5", "LIONTAM6", "LIONTAM7", "LIONTAM8", "LIONTAM9",
          "LIONTA10", "LIONTA11"}},
        {"Go", {"GO", "GO2", "GO3", "GO4", "GO5", "GO6", "GO7", "GO8", "GO9", "GO10"}},
        {"Ёлка", {"GAME", "GAME2", "GAME3"}},
    };
    int seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(root / "src");
        fs::remove_all(root / "card");
        std::string expectedOutput;
        std::vector<std::pair<std::string, std::string>> byName;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            std::string folder = "src/" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
            put(folder + "/game.hex", gameHex(++seed));
            put(folder + "/game.ini", "title=" + c.title + "\n");
            expectedOutput +=
                "Added \"" + c.title + "\" as " + c.names[i] + ".HEX, no picture, and its game showed only blank screens: listed without a cover\n";
            byName.emplace_back(c.names[i], readFile(root / folder / "game.hex"));
        }
        RunResult run = cardmake("-o card src");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, expectedOutput + "Card card: " + std::to_string(c.names.size()) +
                                  " added, 0 already there, 0 refused; list.txt lists " +
                                  std::to_string(c.names.size()) + " games\n");
        // One title: the lines in the order of their names.
        std::sort(byName.begin(), byName.end());
        std::string list;
        for (const auto& [name, program] : byName) {
            list += listLine(name, c.title);
            EXPECT_EQ(readFile(root / "card" / (name + ".HEX")), program) << name;
        }
        EXPECT_EQ(readFile(root / "card/list.txt"), list);
    }
}

// Which picture becomes the cover: cover, one named like the game, title;
// then a two-tone screen of the display's shape; then any other; by name
// within a rank, past the broken ones.
TEST_F(Cardmake, PicksTheCoverAPersonWould)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Kind>> pictures;
        std::string chosen;  // "" for none
        std::vector<std::string> broken;
    };
    const std::vector<Case> cases = {
        {"cover first",
         {{"LT.png", Kind::photo}, {"lion tamer.png", Kind::banner}, {"Cover.png", Kind::photo},
          {"title.png", Kind::banner}, {"a.png", Kind::screen}},
         "Cover.png", {}},
        {"named like the file next",
         {{"LT.png", Kind::photo}, {"lion tamer.png", Kind::banner}, {"title.png", Kind::banner}, {"a.png", Kind::screen}},
         "LT.png", {}},
        {"named like the title next",
         {{"Lion Tamer.bmp", Kind::bmp}, {"title.png", Kind::banner}, {"a.png", Kind::screen}}, "Lion Tamer.bmp", {}},
        {"cover in any case", {{"COVER.JPG", Kind::jpeg}, {"title.png", Kind::banner}, {"a.png", Kind::screen}}, "COVER.JPG", {}},
        {"title next", {{"Title.png", Kind::photo}, {"a.png", Kind::screen}}, "Title.png", {}},
        {"a title screen before a photo and a banner",
         {{"a-photo.png", Kind::photo}, {"b-banner.png", Kind::banner}, {"c-screen.png", Kind::screen}},
         "c-screen.png", {}},
        {"a 2x title screen", {{"a-photo.png", Kind::photo}, {"z-screen2x.png", Kind::screen2x}}, "z-screen2x.png", {}},
        {"a title screen in a plain margin", {{"a-photo.png", Kind::photo}, {"m-framed.png", Kind::framedScreen}},
         "m-framed.png", {}},
        {"title screens by name", {{"c-screen.png", Kind::screen}, {"b-screen2x.png", Kind::screen2x}},
         "b-screen2x.png", {}},
        {"two tones of another shape are no screen", {{"b-photo.png", Kind::photo}, {"a-narrow.png", Kind::narrow}},
         "a-narrow.png", {}},
        {"others by name", {{"b.png", Kind::photo}, {"a.jpeg", Kind::jpeg}, {"c.png", Kind::banner}}, "a.jpeg", {}},
        {"a netpbm picture, other files ignored", {{"shot.PPM", Kind::ppm}}, "shot.PPM", {}},
        {"a broken picture: the next", {{"cover.png", Kind::broken}, {"z.png", Kind::photo}}, "z.png", {"cover.png"}},
        {"only a broken picture", {{"lt.png", Kind::broken}}, "", {"lt.png"}},
        {"no picture", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "src");
        fs::remove_all(root / "card");
        put("src/Lion Tamer/lt.hex", gameHex(1));
        put("src/Lion Tamer/notes.txt", "x");
        put("src/Lion Tamer/manual.pdf", "%PDF-1.4");
        for (const auto& [name, kind] : c.pictures) putPicture("src/Lion Tamer/" + name, kind);
        RunResult run = cardmake("-o card --covers picture src");
        EXPECT_EQ(run.status, 0) << run.output;
        std::string expected;
        for (const std::string& name : c.broken)
            expected += "WARNING: src/Lion Tamer/" + name + ": not a picture the decoder reads; trying the next picture\n";
        expected += "Added \"Lion Tamer\" as LIONTAME.HEX, " +
                    (c.chosen.empty() ? std::string("no picture, and its game showed only blank screens: listed without a cover")
                                      : "cover from src/Lion Tamer/" + c.chosen) +
                    "\n";
        std::vector<std::string> lines = linesOf(slashed(run.output));
        if (!lines.empty()) lines.pop_back();  // the summary
        std::string got;
        for (const std::string& line : lines) got += line + "\n";
        EXPECT_EQ(got, expected);
        if (c.chosen.empty())
            EXPECT_FALSE(fs::exists(root / "card/LIONTAME.sht"));
        else
            EXPECT_EQ(readFile(root / "card/LIONTAME.sht"), coverOf("src/Lion Tamer/" + c.chosen));
    }
}

// A game without a picture gets the cover picfit makes of the title screen
// hexrun finds; with --covers game, every game does.
TEST_F(Cardmake, GamesWithoutPicturesGetTheirTitleScreens)
{
    const fs::path hexrun = programFromEnv("KIV_HEXRUN"), games = testGames();
    if (hexrun.empty() || !fs::exists(games / "arduinoGame.hex") || !fs::exists(games / "countedGame.hex"))
        GTEST_SKIP() << "no hexrun or no test games in this build";
    fs::create_directories(root / "src/Demo");
    fs::create_directories(root / "src/Counted");
    fs::copy_file(games / "arduinoGame.hex", root / "src/Demo/demo.hex");
    fs::copy_file(games / "countedGame.hex", root / "src/Counted/counted.hex");
    putPicture("src/Counted/cover.png", Kind::photo);
    for (const char* game : {"Demo/demo", "Counted/counted"}) {
        RunResult shot = runProgram(hexrun, root.path(), "", std::string("-o '") + fs::path(game).filename().string() + ".png' 'src/" + game + ".hex'");
        ASSERT_EQ(shot.status, 0) << shot.output << shot.errors;
    }

    RunResult run = cardmake("-o card --covers picture src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(slashed(run.output),
              "Added \"Counted\" as COUNTED.HEX, cover from src/Counted/cover.png\n"
              "Added \"Demo\" as DEMO.HEX, cover from its title screen at 1.91 s on the simulated device\n"
              "Card card: 2 added, 0 already there, 0 refused; list.txt lists 2 games\n");
    EXPECT_EQ(readFile(root / "card/DEMO.sht"), coverOf("demo.png"));
    EXPECT_EQ(readFile(root / "card/COUNTED.sht"), coverOf("src/Counted/cover.png"));

    run = cardmake("-o card2 --covers game --fit contain src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Added \"Counted\" as COUNTED.HEX, cover from its title screen at 0.54 s on the simulated device\n"),
              std::string::npos) << run.output;
    EXPECT_EQ(readFile(root / "card2/COUNTED.sht"), coverOf("counted.png", "--fit contain"));
    EXPECT_EQ(readFile(root / "card2/DEMO.sht"), coverOf("demo.png", "--fit contain"));
}

// By default a game with a picture is run too, and the cover that reads
// better kept: a picture that shows the display first; the title screen
// before a photo that breaks up into specks. A screen three games stop at
// is a splash: each is pressed past it (A, or B where A does nothing) to
// its own title, and no two get the same cover.
TEST_F(Cardmake, TakesTheCoverThatReadsAndPassesSplashes)
{
    const fs::path games = testGames();
    for (const char* game : {"splashA", "splashB", "splashC", "splashOnB", "titleBold", "titleBlink", "titleBoxed"})
        if (!fs::exists(games / (std::string(game) + ".hex"))) GTEST_SKIP() << "no title games in this build";
    const struct {
        const char* folder;
        const char* game;
        TitleGame title;
        const char* picture;  // its picture, or none
        Kind kind;
    } collection[] = {
        {"Frog", "splashA", splashA, nullptr, Kind::photo},
        {"Tank", "splashB", splashB, nullptr, Kind::photo},
        {"Ice", "splashC", splashC, "photo.png", Kind::photo},
        {"Dungeon", "splashOnB", splashOnB, nullptr, Kind::photo},
        {"Tilly", "titleBold", titleBold, "screen.png", Kind::screen},
        {"Cave", "titleBlink", titleBlink, "banner.png", Kind::banner},
        {"Moth", "titleBoxed", titleBoxed, "cover.png", Kind::photo},
    };
    for (const auto& game : collection) {
        fs::create_directories(root / "src" / game.folder);
        fs::copy_file(games / (std::string(game.game) + ".hex"), root / "src" / game.folder / "game.hex");
        if (game.picture) putPicture(std::string("src/") + game.folder + "/" + game.picture, game.kind);
        writePng(root / (std::string(game.folder) + "-title.png"), 128, 64, [&](int x, int y) {
            return titleGamePixel(game.title, 0, x, y) ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
        });
    }
    writePng(root / "splash.png", 128, 64,
             [](int x, int y) { return splashPixel(x, y) ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}; });

    RunResult run = cardmake("-o card src");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string output = slashed(run.output);
    for (const char* name : {"FROG", "TANK", "DUNGEON"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(output.find(std::string(" as ") + name + ".HEX, cover from its title screen at "), std::string::npos) << output;
    }
    EXPECT_NE(output.find("\"Ice\" as ICE.HEX, cover from its title screen at "), std::string::npos) << output;
    EXPECT_NE(output.find("; over src/Ice/photo.png, class 5, broken into specks)"), std::string::npos) << output;
    // A screen of play never beats the title the run found.
    EXPECT_TRUE(std::regex_search(output, std::regex("\"Tilly\" as TILLY\\.HEX, cover from its title screen at [0-9.]+ s on the "
                                                     "simulated device \\(class [24], [^;]+; over src/Tilly/screen\\.png, class 4, a "
                                                     "screen of the game")))
        << output;
    // Each game's own title, past the splash; the banner or the title,
    // whichever the line names.
    for (const auto& [folder, name] : std::map<std::string, std::string>{
             {"Frog", "FROG"}, {"Tank", "TANK"}, {"Ice", "ICE"}, {"Dungeon", "DUNGEON"}, {"Tilly", "TILLY"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFile(root / "card" / (name + ".sht")), coverOf(folder + "-title.png"));
    }
    const bool caveTitle = output.find("\"Cave\" as CAVE.HEX, cover from its title screen") != std::string::npos;
    EXPECT_NE(output.find(caveTitle ? "; over src/Cave/banner.png, class " : "CAVE.HEX, cover from src/Cave/banner.png (class 3, art made for the game; over its title screen, class "),
              std::string::npos) << output;
    EXPECT_EQ(readFile(root / "card/CAVE.sht"), coverOf(caveTitle ? "Cave-title.png" : "src/Cave/banner.png"));
    std::set<std::string> covers;
    for (const auto& entry : fs::directory_iterator(root / "card"))
        if (entry.path().extension() == ".sht") covers.insert(readFile(entry.path()));
    EXPECT_EQ(covers.size(), 7u);
    EXPECT_EQ(covers.count(coverOf("splash.png")), 0u);
    // The folder's cover picture is always the cover, however its title
    // screen reads.
    EXPECT_NE(output.find("\"Moth\" as MOTH.HEX, cover from src/Moth/cover.png (class 1, the folder's cover picture)\n"), std::string::npos)
        << output;
    EXPECT_EQ(readFile(root / "card/MOTH.sht"), coverOf("src/Moth/cover.png"));
}

// The title is where a game waits. A level pack: one game's levels in three
// programs, the same title in each, that pressing A leads into play: their
// title is no splash, and each keeps it as its cover. A maker's credit that
// gives way by itself is an intro, never the cover; a title that loops with
// its high scores, or starts a demo after 10 s, is the cover.
TEST_F(Cardmake, CoversAreTheScreensWhereGamesWait)
{
    const fs::path games = testGames();
    const char* const built[] = {"levelPackA", "levelPackB", "levelPackC", "introThenTitle", "titleLoop", "titleDemo"};
    for (const char* game : built)
        if (!fs::exists(games / (std::string(game) + ".hex"))) GTEST_SKIP() << "no title games in this build";
    for (const char* game : built) {
        fs::create_directories(root / "src" / game);
        fs::copy_file(games / (std::string(game) + ".hex"), root / "src" / game / "game.hex");
    }
    auto titlePng = [&](const char* name, TitleGame game, uint16_t frame) {
        writePng(root / (std::string(name) + ".png"), 128, 64, [&](int x, int y) {
            return titleGamePixel(game, frame, x, y) ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
        });
    };
    titlePng("pack", levelPackA, 0);
    titlePng("knight", introThenTitle, titleIntroFrames);
    titlePng("orbit", titleLoop, 0);
    titlePng("rally", titleDemo, 0);
    RunResult run = cardmake("-o card src");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::pair<const char*, const char*> covers[] = {
        {"LEVELPAC", "pack"}, {"LEVELPA2", "pack"}, {"LEVELPA3", "pack"},
        {"INTROTHE", "knight"}, {"TITLELOO", "orbit"},  {"TITLEDEM", "rally"}};
    for (const auto& [name, title] : covers) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::regex_search(run.output, std::regex(std::string(" as ") + name +
                                                             "\\.HEX, cover from its title screen at [0-9.]+ s on the simulated device \\(class [24], ")))
            << run.output;
        EXPECT_EQ(readFile(root / "card" / (std::string(name) + ".sht")), coverOf(std::string(title) + ".png"));
    }
}

// The cover options are picfit's: the .sht is what picfit makes with them.
TEST_F(Cardmake, CoversTakePicfitsOptions)
{
    const std::vector<std::pair<std::string, Kind>> pictures = {{"photo.png", Kind::photo},
                                                                {"screen.png", Kind::screen}};
    const std::vector<std::string> optionSets = {
        "--fit contain --dither ordered",
        "--fit cover --invert",
        "--fit stretch --dither none --threshold 90",
        "--threshold auto",
        "--dither light-true --no-refine",
        "--dither atkinson --rotate 90 --flip h --background white",
        "--brightness 20 --contrast -10 --gamma 1.5",
    };
    for (const auto& [picture, kind] : pictures)
        for (const std::string& options : optionSets) {
            SCOPED_TRACE(picture + " " + options);
            fs::remove_all(root / "src");
            fs::remove_all(root / "card");
            put("src/Game/game.hex", gameHex(1));
            putPicture("src/Game/" + picture, kind);
            RunResult run = cardmake("-o card " + options + " src");
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(readFile(root / "card/GAME.sht"), coverOf("src/Game/" + picture, options));
        }
}

// A card that already holds games keeps them and everything else on it;
// a name it holds in any case, or that list.txt lists, is taken.
TEST_F(Cardmake, KeepsWhatTheCardHolds)
{
    const std::string oldProgram = gameHex(1), strayProgram = gameHex(2);
    const std::string oldList = listLine("OLDGAME", "Old Game") + listLine("ZAP", "Zap");
    put("card/list.txt", oldList);
    put("card/OLDGAME.HEX", oldProgram);
    put("card/OLDGAME.sht", std::string(512, '\x5A'));
    put("card/liontame.hex", strayProgram);  // on the card, not listed
    put("card/readme.txt", "my card\n");
    put("card/saves/slot1.dat", std::string("\0\1\2", 3));
    std::map<std::string, std::string> before = filesIn(root / "card");

    put("src/Lion Tamer/lt.hex", gameHex(3));
    put("src/Old Again/o.hex", oldProgram);
    put("src/Zap/zap.hex", gameHex(4));
    RunResult run = cardmake("-o card src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "Added \"Lion Tamer\" as LIONTAM2.HEX, no picture, and its game showed only blank screens: listed without a cover\n"
              "Kept \"Old Again\": its program is already on the card as OLDGAME.HEX\n"
              "Added \"Zap\" as ZAP2.HEX, no picture, and its game showed only blank screens: listed without a cover\n"
              "Card card: 2 added, 1 already there, 0 refused; list.txt lists 4 games\n");
    std::map<std::string, std::string> expected = before;
    expected["list.txt"] = listLine("LIONTAM2", "Lion Tamer") + listLine("OLDGAME", "Old Game") +
                           listLine("ZAP", "Zap") + listLine("ZAP2", "Zap");
    expected["LIONTAM2.HEX"] = readFile(root / "src/Lion Tamer/lt.hex");
    expected["ZAP2.HEX"] = readFile(root / "src/Zap/zap.hex");
    std::map<std::string, std::string> after = filesIn(root / "card");
    EXPECT_EQ(after, expected);

    // Again: nothing changes.
    run = cardmake("-o card src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "Kept \"Lion Tamer\": its program is already on the card as LIONTAM2.HEX\n"
              "Kept \"Old Again\": its program is already on the card as OLDGAME.HEX\n"
              "Kept \"Zap\": its program is already on the card as ZAP2.HEX\n"
              "Card card: 0 added, 3 already there, 0 refused; list.txt lists 4 games\n");
    EXPECT_EQ(filesIn(root / "card"), after);
}

// CARD.INI holds the card's choices, a section a game; an edit of it, and
// cardmake run again, makes again what the edit names and nothing else;
// the same CARD.INI with the collection makes the same card anew.
TEST_F(Cardmake, CardIniKeepsTheCardMakersChoices)
{
    put("src/Comet/comet.hex", gameHex(1));
    putPicture("src/Comet/banner.png", Kind::banner);
    put("src/Ghost/ghost.hex", gameHex(2));
    putPicture("src/Ghost/ghost.png", Kind::photo);
    put("src/Rock/rock.hex", gameHex(3));
    putPicture("src/Rock/photo.png", Kind::photo);
    putPicture("src/Rock/shot.png", Kind::screen);
    put("src/Zap/zap.hex", gameHex(4));
    RunResult run = cardmake("-o card --covers picture src");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(choicesIn(root / "card"),
              "[COMET]\r\ntitle=Comet\r\ncover=Comet/banner.png\r\nmade=Comet/banner.png\r\n\r\n"
              "[GHOST]\r\ntitle=Ghost\r\ncover=Ghost/ghost.png\r\nmade=Ghost/ghost.png\r\n\r\n"
              "[ROCK]\r\ntitle=Rock\r\ncover=Rock/shot.png\r\nmade=Rock/shot.png\r\n\r\n"
              "[ZAP]\r\ntitle=Zap\r\ncover=none\r\nmade=none\r\n");
    const std::string firstChoices = readFile(root / "card/CARD.INI");
    const std::map<std::string, std::string> first = filesIn(root / "card");
    run = cardmake("-o card --covers picture src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(filesIn(root / "card"), first);
    EXPECT_EQ(readFile(root / "card/CARD.INI"), firstChoices);

    // A title and no cover; a picture of another folder, cropped, by its
    // path from the working directory (as cards before gave it); a picture
    // by its absolute path; a game taken off.
    std::string edited = firstChoices;
    auto edit = [&](const std::string& from, const std::string& to) {
        const std::size_t at = edited.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        edited.replace(at, from.size(), to);
    };
    const std::string banner = fs::absolute(root / "src/Comet/banner.png").u8string();
    edit("title=Comet\r\ncover=Comet/banner.png", "title=Comet Deluxe\r\ncover=none");
    edit("cover=Rock/shot.png", "cover=src/Ghost/ghost.png\r\ncrop = 10,20,64,64");
    edit("cover=none\r\nmade=none", "cover=" + banner + "\r\nmade=none");
    edit("[GHOST]\r\n", "[GHOST]\r\nremove=yes\r\n");
    put("card/CARD.INI", edited);
    run = cardmake("-o card --covers picture src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(slashed(run.output),
              "Took \"Ghost\" off the card: GHOST.HEX, its cover and its line\n"
              "Kept \"Comet\": its program is already on the card as COMET.HEX\n"
              "Left off \"Ghost\": CARD.INI takes it off the card\n"
              "Kept \"Rock\": its program is already on the card as ROCK.HEX\n"
              "Kept \"Zap\": its program is already on the card as ZAP.HEX\n"
              "Changed \"Comet Deluxe\" (COMET.HEX): its title, no cover (CARD.INI)\n"
              "Changed \"Rock\" (ROCK.HEX): cover from src/Ghost/ghost.png, crop 10,20,64,64 (CARD.INI)\n"
              "Changed \"Zap\" (ZAP.HEX): cover from " + slashed(banner) + " (CARD.INI)\n"
              "Card card: 0 added, 3 already there, 3 changed, 1 taken off, 1 left off, 0 refused; list.txt lists 3 games\n");
    std::map<std::string, std::string> expected = first;
    expected["list.txt"] = listLine("COMET", "Comet Deluxe") + listLine("ROCK", "Rock") + listLine("ZAP", "Zap");
    expected.erase("COMET.sht");
    expected.erase("GHOST.HEX");
    expected.erase("GHOST.sht");
    expected["ROCK.sht"] = coverOf("src/Ghost/ghost.png", "--crop 10,20,64,64");
    expected["ZAP.sht"] = coverOf("src/Comet/banner.png");
    const std::map<std::string, std::string> after = filesIn(root / "card");
    EXPECT_EQ(after, expected);
    const std::string choices = choicesIn(root / "card");
    EXPECT_NE(choices.find("[COMET]\r\ntitle=Comet Deluxe\r\ncover=none\r\nmade=none\r\n"), std::string::npos) << choices;
    EXPECT_NE(choices.find("[ROCK]\r\ntitle=Rock\r\ncover=src/Ghost/ghost.png\r\ncrop=10,20,64,64\r\n"
                           "made=src/Ghost/ghost.png, crop 10,20,64,64\r\n"), std::string::npos) << choices;
    EXPECT_TRUE(std::regex_search(choices, std::regex("\r\n\r\n\\[GHOST\\]\r\ntitle=Ghost\r\ncover=Ghost/ghost.png\r\n"
                                                      "remove=yes\r\nmade=Ghost/ghost.png\r\nprogram=[0-9a-f]{16}\r\n$")))
        << choices;

    // Again: nothing changes. The collection and CARD.INI make the same
    // card anew.
    const std::string afterChoices = readFile(root / "card/CARD.INI");
    run = cardmake("-o card --covers picture src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(filesIn(root / "card"), after);
    EXPECT_EQ(readFile(root / "card/CARD.INI"), afterChoices);
    put("again/CARD.INI", afterChoices);
    run = cardmake("-o again --covers picture src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(filesIn(root / "again"), after);
    EXPECT_EQ(readFile(root / "again/CARD.INI"), afterChoices);

    // A section taken out puts the game back.
    const std::size_t ghost = afterChoices.find("\r\n[GHOST]");
    put("card/CARD.INI", afterChoices.substr(0, ghost + 2));
    run = cardmake("-o card --covers picture src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Added \"Ghost\" as GHOST.HEX"), std::string::npos) << run.output;

    // remove=yes brought to an empty folder with the collection: the game
    // is left off as it is named, its program noted.
    put("fresh/CARD.INI", "[ROCK]\r\nremove=yes\r\n");
    run = cardmake("-o fresh --covers picture src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Left off \"Rock\": CARD.INI takes it off the card\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(root / "fresh/ROCK.HEX"));
    EXPECT_TRUE(std::regex_search(choicesIn(root / "fresh"), std::regex("\\[ROCK\\]\r\nremove=yes\r\nprogram=[0-9a-f]{16}\r\n$")))
        << choicesIn(root / "fresh");
}

// A bad value gets an error with its line; that game keeps what it had,
// the rest is applied, and the run ends with status 1.
TEST_F(Cardmake, CardIniErrorsNameTheirLines)
{
    put("src/Comet/comet.hex", gameHex(1));
    putPicture("src/Comet/banner.png", Kind::banner);
    putPicture("src/Comet/photo.png", Kind::photo);
    put("src/Comet/notes.txt", "not a picture");
    put("src/Rock/rock.hex", gameHex(2));
    putPicture("src/Rock/shot.png", Kind::screen);
    ASSERT_EQ(cardmake("-o made --covers picture src").status, 0);
    const std::string good = readFile(root / "made/CARD.INI");
    const std::size_t cover = good.find("cover=Comet/banner.png\r\n");
    const int coverLine = static_cast<int>(std::count(good.begin(), good.begin() + cover, '\n')) + 1;
    struct Case {
        const char* what;
        std::string lines;  // in place of Comet's cover= line
        std::string error;  // after "line N: ", N the line of the first of them, or of the second with `second`
        bool second = false;
    };
    const std::vector<Case> cases = {
        {"no such picture", "cover=src/Comet/gone.png\r\n", "[COMET] cover=src/Comet/gone.png: no such picture"},
        {"a file that is no picture", "cover=src/Comet/notes.txt\r\n",
         "[COMET] cover=src/Comet/notes.txt: not a picture the decoder reads"},
        {"a crop outside the picture", "cover=src/Comet/photo.png\r\ncrop=100,0,64,64\r\n",
         "[COMET] crop=100,0,64,64: ", true},
        {"a crop that is no region", "crop=1,2,3\r\n", "[COMET] crop=: "},
        {"an unknown key", "colour=red\r\n", "[COMET] colour=: no such key; give title=, cover=, crop= or remove="},
        {"remove= neither yes nor no", "remove=maybe\r\n", "[COMET] remove=maybe: give yes or no"},
        {"a line that is no key", "just words\r\n", "\"just words\": give key=value"},
        {"a key given twice", "cover=none\r\ncover=src/Comet/photo.png\r\n",
         "[COMET] cover= is given twice, first on line " + std::to_string(coverLine), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "card");
        fs::copy(root / "made", root / "card");
        std::string text = good;
        text.insert(good.find("[ROCK]\r\n"), "[NOPE]\r\ntitle=Nobody\r\n\r\n");
        text.replace(text.find("title=Rock"), 10, "title=Rock On");
        text.replace(cover, 24, c.lines);
        put("card/CARD.INI", text);
        const int cometLine = coverLine + (c.second ? 1 : 0);
        RunResult run = cardmake("-o card --covers picture src");
        EXPECT_EQ(run.status, 1) << run.output;
        const std::string prefix = "ERROR: card/CARD.INI line " + std::to_string(cometLine) + ": " + c.error;
        EXPECT_NE(slashed(run.output).find(prefix), std::string::npos) << run.output;
        EXPECT_NE(slashed(run.output).find("ERROR: card/CARD.INI line "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(": [NOPE] is no game on the card\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Changed \"Rock On\" (ROCK.HEX): its title (CARD.INI)\n"), std::string::npos)
            << run.output;
        // Comet keeps its cover and its line; Rock has its new title.
        EXPECT_EQ(readFile(root / "card/COMET.sht"), readFile(root / "made/COMET.sht"));
        EXPECT_EQ(readFile(root / "card/list.txt"), listLine("COMET", "Comet") + listLine("ROCK", "Rock On"));
        // What the card maker wrote stays for them to mend.
        const std::string after = readFile(root / "card/CARD.INI");
        EXPECT_NE(after.find(c.lines), std::string::npos) << after;
        EXPECT_NE(after.find("[NOPE]\r\ntitle=Nobody\r\n"), std::string::npos) << after;
    }
}

// A downloaded card is a stranger's: a section or a line whose name leads
// out of the card's folder touches nothing there.
TEST_F(Cardmake, CardIniNamesStayInTheCard)
{
    put("VICTIM.HEX", gameHex(9));
    put("card/list.txt", listLine("../VICTI", "Out") + listLine("ZAP", "Zap"));
    put("card/ZAP.HEX", gameHex(1));
    put("card/CARD.INI", "[../VICTIM]\r\nremove=yes\r\n[..\\VICTIM]\r\ncover=none\r\n");
    RunResult run = cardmake("-o card --covers picture");
    EXPECT_EQ(run.status, 2) << run.output;  // no games: the command line is refused first
    put("src/Rock/rock.hex", gameHex(2));
    run = cardmake("-o card --covers picture src");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("line 1: [../VICTIM] is no name a game has on a card"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("line 3: [..\\VICTIM] is no name a game has on a card"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(root / "VICTIM.HEX"), gameHex(9));
    EXPECT_FALSE(fs::exists(root / "VICTI.sht"));
    EXPECT_EQ(readFile(root / "card/list.txt"), listLine("../VICTI", "Out") + listLine("ROCK", "Rock") + listLine("ZAP", "Zap"));
}

// A card made before CARD.INI gets one on its next run, from what it
// holds: its titles, and its covers kept as they are.
TEST_F(Cardmake, ACardFromBeforeGetsItsChoices)
{
    put("card/list.txt", listLine("OLDGAME", "Old Game") + listLine("BARE", "Bare"));
    put("card/OLDGAME.HEX", gameHex(1));
    put("card/OLDGAME.sht", std::string(512, '\x5A'));
    put("card/BARE.HEX", gameHex(2));
    put("src/Zap/zap.hex", gameHex(3));
    const std::map<std::string, std::string> before = filesIn(root / "card");
    RunResult run = cardmake("-o card --covers picture src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(choicesIn(root / "card"),
              "[BARE]\r\ntitle=Bare\r\ncover=none\r\nmade=none\r\n\r\n"
              "[OLDGAME]\r\ntitle=Old Game\r\ncover=kept\r\nmade=kept\r\n\r\n"
              "[ZAP]\r\ntitle=Zap\r\ncover=none\r\nmade=none\r\n");
    std::map<std::string, std::string> after = filesIn(root / "card");
    for (const auto& [name, bytes] : before)
        if (name != "list.txt") {
            EXPECT_EQ(after[name], bytes) << name;
        }

    // kept is for such a cover only.
    std::string text = readFile(root / "card/CARD.INI");
    text.replace(text.find("cover=none"), 10, "cover=kept");
    put("card/CARD.INI", text);
    run = cardmake("-o card --covers picture src");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("[BARE] cover=kept is the cover a card made before CARD.INI holds"), std::string::npos)
        << run.output;
}

// cover=title screen makes the cover of the game's title screen, as
// --covers game does.
TEST_F(Cardmake, CardIniTakesTheTitleScreen)
{
    const fs::path games = testGames();
    if (!fs::exists(games / "countedGame.hex")) GTEST_SKIP() << "no test games in this build";
    fs::create_directories(root / "src/Counted");
    fs::copy_file(games / "countedGame.hex", root / "src/Counted/counted.hex");
    putPicture("src/Counted/cover.png", Kind::photo);
    ASSERT_EQ(cardmake("-o card src").status, 0);
    ASSERT_EQ(cardmake("-o screens --covers game src").status, 0);
    std::string text = readFile(root / "card/CARD.INI");
    text.replace(text.find("cover=Counted/cover.png"), 23, "cover=Title Screen");
    put("card/CARD.INI", text);
    RunResult run = cardmake("-o card src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Changed \"Counted\" (COUNTED.HEX): cover from its title screen at 0.54 s on the "
                              "simulated device (CARD.INI)\n"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(root / "card/COUNTED.sht"), readFile(root / "screens/COUNTED.sht"));
    EXPECT_NE(readFile(root / "card/CARD.INI").find("cover=title screen\r\nmade=title screen\r\n"), std::string::npos);
}

// cover=screen at S s takes another screen the game's run showed: here the
// maker's credit passed before the title.
TEST_F(Cardmake, CardIniTakesAnIntro)
{
    const fs::path hexrun = programFromEnv("KIV_HEXRUN"), games = testGames();
    if (hexrun.empty() || !fs::exists(games / "introThenTitle.hex")) GTEST_SKIP() << "no title games in this build";
    fs::create_directories(root / "src/Knight");
    fs::copy_file(games / "introThenTitle.hex", root / "src/Knight/knight.hex");
    ASSERT_EQ(cardmake("-o card src").status, 0);
    RunResult shot = runProgram(hexrun, root.path(), "", "-o intro.png --seconds 1 src/Knight/knight.hex");
    ASSERT_EQ(shot.status, 0) << shot.output << shot.errors;
    const std::string card = readFile(root / "card/CARD.INI");
    for (const auto& [value, line] : std::vector<std::pair<std::string, std::string>>{
             {"screen at 9.99 s", "[KNIGHT] cover=screen at 9.99 s: its game's run showed no title or intro first shown then"},
             {"screen at soon", "[KNIGHT] cover=screen at soon: give screen at SECONDS s"},
             {"screen at 0.23 s", "Changed \"Knight\" (KNIGHT.HEX): cover from its screen at 0.23 s on the simulated device (CARD.INI)"}}) {
        SCOPED_TRACE(value);
        std::string text = card;
        text.replace(text.find("cover=title screen"), 18, "cover=" + value);
        put("card/CARD.INI", text);
        RunResult run = cardmake("-o card src");
        EXPECT_EQ(run.status, line.front() == '[' ? 1 : 0) << run.output;
        EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    }
    EXPECT_EQ(readFile(root / "card/KNIGHT.sht"), coverOf("intro.png"));
}

// CARD.INI gives pictures from the collection's folder: the card, its
// CARD.INI and the collection make the same card from any folder, the
// collection named by any path. The covers cardmake doubts carry doubt=,
// listed at the end of its output; a cover the card maker chose has none.
TEST_F(Cardmake, CardIniWorksFromAnyFolderAndNamesItsDoubts)
{
    const fs::path games = testGames();
    for (const char* game : {"levelPackA", "levelPackB", "levelPackC", "titleNoise", "titleBold"})
        if (!fs::exists(games / (std::string(game) + ".hex"))) GTEST_SKIP() << "no title games in this build";
    for (const char* game : {"levelPackA", "levelPackB", "levelPackC", "titleNoise", "titleBold"}) {
        fs::create_directories(root / "src" / game);
        fs::copy_file(games / (std::string(game) + ".hex"), root / "src" / game / "game.hex");
    }
    putPicture("src/Rock/shot.png", Kind::screen);
    put("src/Rock/rock.hex", gameHex(3));
    RunResult run = cardmake("-o card src");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string choices = choicesIn(root / "card");
    EXPECT_NE(choices.find("[ROCK]\r\ntitle=Rock\r\ncover=Rock/shot.png\r\nmade=Rock/shot.png\r\n\r\n"), std::string::npos)
        << choices;
    EXPECT_NE(choices.find("[LEVELPAC]\r\ntitle=levelPackA\r\ncover=title screen\r\nmade=title screen\r\n"
                           "doubt=a screen other programs show too\r\n"), std::string::npos) << choices;
    EXPECT_NE(choices.find("[TITLEBOL]\r\ntitle=titleBold\r\ncover=title screen\r\nmade=title screen\r\n\r\n"),
              std::string::npos) << choices;
    const std::string summary = "Card card: 6 added, 0 already there, 0 refused; list.txt lists 6 games\n";
    ASSERT_NE(run.output.find(summary), std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(run.output.find(summary) + summary.size()),
              "4 covers in doubt, to look at first (doubt= in CARD.INI):\n"
              "  LEVELPAC.HEX \"levelPackA\": a screen other programs show too\n"
              "  LEVELPA2.HEX \"levelPackB\": a screen other programs show too\n"
              "  LEVELPA3.HEX \"levelPackC\": a screen other programs show too\n"
              "  TITLENOI.HEX \"titleNoise\": no title found: the screen its run ended on\n");

    // From another folder, by a path from there and by the absolute path.
    const std::map<std::string, std::string> card = filesIn(root / "card");
    fs::create_directories(root / "elsewhere/deeper");
    for (const std::string& source : {std::string("../../src"), fs::absolute(root / "src").u8string()}) {
        SCOPED_TRACE(source);
        fs::remove_all(root / "again");
        put("again/CARD.INI", readFile(root / "card/CARD.INI"));
        RunResult again = runProgram(program, root / "elsewhere/deeper", "", "-o ../../again '" + source + "'");
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_EQ(filesIn(root / "again"), card);
    }

    // The card maker's choice: no doubt left, none listed.
    std::string text = readFile(root / "card/CARD.INI");
    const std::size_t noise = text.find("[TITLENOI]\r\ntitle=titleNoise\r\ncover=title screen\r\n");
    ASSERT_NE(noise, std::string::npos) << text;
    text.replace(text.find("cover=title screen", noise), 18, "cover=none");
    put("card/CARD.INI", text);
    run = cardmake("-o card src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("TITLENOI.HEX \"titleNoise\""), std::string::npos) << run.output;
    const std::string after = choicesIn(root / "card");
    EXPECT_EQ(after.substr(after.find("[TITLENOI]")), "[TITLENOI]\r\ntitle=titleNoise\r\ncover=none\r\nmade=none\r\n");

    // A screen the level pack went on to, pressed past the screen its
    // programs share, is one to choose for the card made of CARD.INI.
    text.replace(text.find("cover=title screen", text.find("[LEVELPAC]")), 18, "cover=screen at 15.59 s");
    put("fresh/CARD.INI", text);
    run = cardmake("-o fresh src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Added \"levelPackA\" as LEVELPAC.HEX, cover from its screen at 15.59 s on the simulated "
                              "device (CARD.INI)\n"),
              std::string::npos)
        << run.output;
}

TEST_F(Cardmake, CardIsTheWorkingDirectoryByDefault)
{
    put("src/Zap/zap.hex", gameHex(1));
    fs::create_directories(root / "here");
    RunResult run = runProgram(program, root / "here", "", "../src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(root / "here/list.txt"), listLine("ZAP", "Zap"));
    EXPECT_EQ(readFile(root / "here/ZAP.HEX"), readFile(root / "src/Zap/zap.hex"));
}

// A card made inside its own collection does not take its own games for
// games of the collection: the second run finds each game once.
TEST_F(Cardmake, CardInsideItsCollection)
{
    put("games/Zap/zap.hex", gameHex(1));
    put("games/Rock/rock.hex", gameHex(2));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        RunResult made = runProgram(program, root / "games", "", "-o card .");
        EXPECT_EQ(made.status, 0) << made.output;
        EXPECT_EQ(occurrences(made.output, "\n"), 3u) << made.output;  // two games and the summary
        EXPECT_EQ(readFile(root / "games/card/list.txt"), listLine("ROCK", "Rock") + listLine("ZAP", "Zap"));
    }
}

// A .hex that is not Intel HEX is refused with the line where it goes
// wrong; the other games go on.
TEST_F(Cardmake, RefusesWhatIsNotIntelHex)
{
    // Four records of a program at addresses 0, 4, 8 and 12, and the end.
    std::vector<std::string> good;
    for (unsigned at = 0; at < 16; at += 4) good.push_back(hexRecord(0, at, std::string("\x0C\x94\x5C\x00", 4)));
    const std::string& good1 = good[0];
    const std::string& good2 = good[1];
    const std::string& good3 = good[2];
    const std::string& good4 = good[3];
    const std::string end = hexRecord(1, 0, "");
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // after "line N: "; "" when only the line is checked
        int line;
    };
    const std::vector<Case> cases = {
        // 01 + 00 + 10 + 00 + BB = CC: the checksum must be 0x34, not the
        // 0x12 written.
        {"a wrong checksum", good1 + "\n" + good2 + "\n:01001000BB12\n" + end + "\n",
         "the checksum is 0x12, not 0x34", 3},
        {"CR LF lines, a wrong checksum",
         good1 + "\r\n" + good2 + "\r\n" + good3 + "\r\n" + good4 + "\r\n:01001000BB12\r\n" + end + "\r\n",
         "the checksum is 0x12, not 0x34", 5},
        {"a line without its colon", good1 + "\n" + good2.substr(1) + "\n" + end + "\n", "", 2},
        {"a character that is no hex digit", good1 + "\n" + good2 + "\n" + good3 + "\n:04000C0G0C945C0000\n" + end + "\n",
         "", 4},
        {"fewer data bytes than the count says", ":10000000" + std::string("0C945C00") + "00\n" + end + "\n", "", 1},
        {"a record type that does not exist", good1 + "\n" + hexRecord(7, 0, "") + "\n" + end + "\n", "", 2},
        {"text, not a program", "This is not a program.\n", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "src");
        fs::remove_all(root / "card");
        put("src/Alpha/a.hex", gameHex(1));
        put("src/Bad/bad.hex", c.text);
        put("src/Zulu/z.hex", gameHex(2));
        RunResult run = cardmake("-o card src");
        EXPECT_EQ(run.status, 1) << run.output;
        std::vector<std::string> lines = linesOf(slashed(run.output));
        ASSERT_EQ(lines.size(), 4u) << run.output;
        std::string prefix = "ERROR: src/Bad/bad.hex: not Intel HEX: line " + std::to_string(c.line) + ": ";
        if (c.error.empty())
            EXPECT_EQ(lines[1].substr(0, prefix.size()), prefix) << lines[1];
        else
            EXPECT_EQ(lines[1], prefix + c.error);
        EXPECT_EQ(lines[3], "Card card: 2 added, 0 already there, 1 refused; list.txt lists 2 games");
        EXPECT_EQ(filesIn(root / "card"),
                  (std::map<std::string, std::string>{{"list.txt", listLine("ALPHA", "Alpha") + listLine("ZULU", "Zulu")},
                                                      {"ALPHA.HEX", readFile(root / "src/Alpha/a.hex")},
                                                      {"ZULU.HEX", readFile(root / "src/Zulu/z.hex")}}));
    }
}

// A program larger than the chip's application flash is added with a
// warning; one that fits exactly, without.
TEST_F(Cardmake, WarnsOfAProgramLargerThanTheChip)
{
    put("src/Big/big.hex", gameHex(1, 28673));
    put("src/Full/full.hex", gameHex(2, 28672));
    RunResult run = cardmake("-o card src");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(slashed(run.output),
              "WARNING: src/Big/big.hex: \"Big\" is 28673 bytes of program, more than the chip's 28672\n"
              "Added \"Big\" as BIG.HEX, no picture, and its game showed only blank screens: listed without a cover\n"
              "Added \"Full\" as FULL.HEX, no picture, and its game showed only blank screens: listed without a cover\n"
              "Card card: 2 added, 0 already there, 0 refused; list.txt lists 2 games\n");
    EXPECT_EQ(readFile(root / "card/BIG.HEX"), readFile(root / "src/Big/big.hex"));
    EXPECT_EQ(readFile(root / "card/list.txt"), listLine("BIG", "Big") + listLine("FULL", "Full"));
}

TEST_F(Cardmake, CatalogueThatCannotBeWrittenFailsTheRun)
{
    put("src/Zap/zap.hex", gameHex(1));
    fs::create_directories(root / "card/list.txt");
    RunResult run = cardmake("-o card src");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(fs::is_directory(root / "card/list.txt"));
}

TEST_F(Cardmake, RefusesABadCommandLine)
{
    put("src/Zap/zap.hex", gameHex(1));
    for (const char* args : {"", "-o card", "-o card --crop 0,0,10,10 src", "-o card --fit sideways src",
                             "-o card --dither sparkle src", "-o card --bogus src", "src -o"}) {
        SCOPED_TRACE(args);
        RunResult run = cardmake(args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_FALSE(fs::exists(root / "card/list.txt"));
        EXPECT_FALSE(fs::exists(root / "list.txt"));
    }
}

// Hostile games among real ones: each runs in a process of its own, so the
// card is made with every real game, and the hostile ones are named; runs
// made at once give the same card and lines as one at a time, and a run
// past the time limit is stopped.
TEST_F(Cardmake, HostileGamesTakeNothingDownWithThem)
{
    const fs::path games = testGames();
    const std::pair<const char*, std::string> real[] = {{"arduinoGame", "ARDUINOG"}, {"countedGame", "COUNTEDG"}, {"pagedGame", "PAGEDGAM"}};
    const char* const hostile[] = {"hostileUsb", "hostileMemory"};
    for (const auto& [game, name] : real) {
        if (!fs::exists(games / (std::string(game) + ".hex"))) GTEST_SKIP() << game << " was not built";
        put(std::string("src/") + game + "/" + game + ".hex", readFile(games / (std::string(game) + ".hex")));
    }
    for (const char* game : hostile) put(std::string("src/") + game + "/" + game + ".hex", readFile(games / (std::string(game) + ".hex")));
    put("src/randomCode/randomCode.hex", randomProgramHex(3, 28672));

    // A limit no run comes near, however slow the build (a sanitized one
    // runs a game for its 15 s many times slower).
    RunResult one = cardmake("-o card1 -j 1 --run-limit 900 src");
    ASSERT_EQ(one.status, 0) << one.output << one.errors;
    for (const auto& [game, name] : real) {
        EXPECT_TRUE(std::regex_search(one.output, std::regex(std::string("Added \"") + game + "\" as " + name +
                                                             "\\.HEX, cover from its title screen at [0-9.]+ s on the simulated device \\(class [245], ")))
            << one.output;
        EXPECT_EQ(readFile(root / "card1" / (name + ".sht")).size(), 512u) << game;
    }
    for (const char* game : hostile)
        EXPECT_TRUE(std::regex_search(one.output, std::regex(std::string("Added \"") + game + "\" as [A-Z0-9]+\\.HEX, no picture, and its "
                                                             "game (crashed the chip|showed only blank screens): listed without a cover\n")))
            << game << "\n" << one.output;
    EXPECT_NE(one.output.find("Card card1: 6 added, 0 already there, 0 refused; list.txt lists 6 games\n"), std::string::npos) << one.output;

    RunResult several = cardmake("-o card4 --jobs 4 --run-limit 900 src");
    ASSERT_EQ(several.status, 0) << several.output;
    EXPECT_EQ(std::regex_replace(several.output, std::regex("card4"), "card1"), one.output);
    for (const auto& entry : fs::directory_iterator(root / "card1"))
        EXPECT_EQ(readFile(root / "card4" / entry.path().filename()), readFile(entry.path())) << entry.path().filename();

    // Two games whose runs take far longer than 0.05 s on any build (the
    // USB one runs its whole 15 s; countedGame, once here, now finds its
    // title sooner than that).
    RunResult stopped = cardmake("-o card5 --run-limit 0.05 src/pagedGame src/hostileUsb");
    EXPECT_EQ(stopped.status, 0) << stopped.output;
    EXPECT_EQ(slashed(stopped.output),
              "Added \"hostileUsb\" as HOSTILEU.HEX, no picture, and its game's run took more than 0.05 s and was "
              "stopped: listed without a cover\n"
              "Added \"pagedGame\" as PAGEDGAM.HEX, no picture, and its game's run took more than 0.05 s and was "
              "stopped: listed without a cover\n"
              "Card card5: 2 added, 0 already there, 0 refused; list.txt lists 2 games\n");

    for (const char* args : {"-j 0 src", "--jobs x src", "--run-limit 0 src", "--run-limit -1 src", "-j"}) {
        SCOPED_TRACE(args);
        RunResult bad = cardmake(args);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.output.rfind("ERROR: ", 0), 0u) << bad.output;
    }
}

namespace {

// A picture's pixel for the acceptance set: a screen of `game` (frame 0) as
// a capture, `scale` picture pixels a screen pixel, smoothed over a box of
// `blur` picture pixels each way, lit in `lit` on `dark`.
Rgba captured(TitleGame game, bool play, double scale, int blur, Rgba lit, Rgba dark, int x, int y)
{
    int count = 0, on = 0;
    for (int dy = -blur; dy <= blur; ++dy)
        for (int dx = -blur; dx <= blur; ++dx) {
            const int sx = static_cast<int>((x + dx) / scale), sy = static_cast<int>((y + dy) / scale);
            ++count;
            // Play: the noise a fast game's screen changes with.
            if (sx >= 0 && sy >= 0 && sx < 128 && sy < 64)
                on += play ? (titleNoiseByte(7, static_cast<std::uint16_t>((sy / 8) * 128 + sx)) >> (sy % 8)) & (sx / 8 + sy / 8) % 2
                           : titleGamePixel(game, 0, sx, sy);
        }
    auto mix = [&](unsigned char a, unsigned char b) { return static_cast<unsigned char>((a * on + b * (count - on)) / count); };
    return Rgba{mix(lit.r, dark.r), mix(lit.g, dark.g), mix(lit.b, dark.b), 255};
}

// A cover's page bytes (8 pages of 64 columns) as 64 x 64 pixels, 1 lit.
std::vector<int> coverPixels(const std::string& sht)
{
    std::vector<int> lit(64 * 64, 0);
    for (int y = 0; y < 64 && sht.size() == 512; ++y)
        for (int x = 0; x < 64; ++x) lit[static_cast<std::size_t>(y * 64 + x)] = (static_cast<unsigned char>(sht[(y / 8) * 64 + x]) >> (y % 8)) & 1;
    return lit;
}

}  // namespace

// The covers a person would keep, on a labelled set shaped like the games
// that went wrong: captures and photos beside clean titles, a menu beside a
// banner, screens that wait for A before the title, a level pack, fine
// lettering, and screens whose ground is easily taken for their art. The
// default card picks the cover a person would on at least nine in ten, and
// the test says which it misses.
TEST_F(Cardmake, PicksTheCoverAPersonWouldKeep)
{
    const fs::path games = testGames();
    const char* const built[] = {"titleBold", "titleBanded", "titleStars", "titleMenu", "creditWaits", "savePrompt",
                                 "levelPackA", "levelPackB", "levelPackNext", "titleFine", "titleBlocks", "titleFramed"};
    for (const char* game : built)
        if (!fs::exists(games / (std::string(game) + ".hex"))) GTEST_SKIP() << "no title games in this build";
    const Rgba white{255, 255, 255, 255}, black{0, 0, 0, 255};
    auto titlePng = [&](const std::string& name, TitleGame game) {
        writePng(root / (name + ".png"), 128, 64,
                 [&](int x, int y) { return titleStillPixel(game, x, y) ? white : black; });
        return name + ".png";
    };
    auto game = [&](const std::string& folder, const char* hex) {
        fs::create_directories(root / "src" / folder);
        fs::copy_file(games / (std::string(hex) + ".hex"), root / "src" / folder / "game.hex");
    };
    // A photo of the device on a desk: its screen a quarter of the photo,
    // turned by a tenth of a radian, with noise over all.
    game("Tilly", "titleBold");
    writePng(root / "src/Tilly/photo.png", 400, 300, [&](int x, int y) {
        const unsigned noise = (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) % 61;
        const double u = (x - 200) * 0.995 + (y - 150) * 0.0998, v = -(x - 200) * 0.0998 + (y - 150) * 0.995;
        Rgba at{static_cast<unsigned char>(120 + noise), static_cast<unsigned char>(90 + noise), 60, 255};  // the desk
        if (std::fabs(u) < 90 && std::fabs(v) < 70) at = Rgba{static_cast<unsigned char>(40 + noise), 40, 50, 255};  // the case
        if (std::fabs(u) < 64 && std::fabs(v) < 32) {
            const bool on = titleStillPixel(titleBold, static_cast<int>(u + 64), static_cast<int>(v + 32));
            const unsigned char tone = static_cast<unsigned char>(on ? 200 + noise / 2 : 20 + noise / 2);
            at = Rgba{tone, tone, tone, 255};
        }
        return at;
    });
    // A capture of play scaled 1.25 and smoothed, in green.
    game("Gems", "titleBanded");
    writePng(root / "src/Gems/shot.png", 160, 80, [&](int x, int y) {
        return captured(titleBanded, true, 1.25, 1, Rgba{160, 220, 120, 255}, Rgba{20, 50, 20, 255}, x, y);
    });
    // Another handheld's 84 x 48 screen, doubled, two greens.
    game("Hawk", "titleStars");
    writePng(root / "src/Hawk/screen.png", 168, 96, [&](int x, int y) {
        return captured(titleStars, true, 2, 0, Rgba{155, 188, 15, 255}, Rgba{48, 98, 48, 255}, x, y);
    });
    // A menu of text beside a banner with the game's name.
    game("Menu", "titleMenu");
    writePng(root / "src/Menu/banner.png", 256, 96, [&](int x, int y) {
        const bool ink = titleText("PONG", 4, 32, 20, x / 2 + 0, y / 2 + 0) || titleText("PONG", 4, 32, 20, x, y);
        return ink ? Rgba{250, 240, 40, 255} : Rgba{static_cast<unsigned char>(20 + y), 20, 120, 255};
    });
    game("Robots", "creditWaits");
    game("Dragon", "savePrompt");
    // A level pack: two programs with its title, one that waits on "load
    // the next game".
    game("Block Pack 1", "levelPackA");
    game("Block Pack 2", "levelPackB");
    game("Block Pack 3", "levelPackNext");
    game("Marsh", "titleFine");
    game("Blocks", "titleBlocks");
    game("Snow", "titleFramed");

    RunResult run = cardmake("-o card src");
    EXPECT_EQ(run.status, 0) << run.output;
    auto cover = [&](const char* name) { return readFile(root / "card" / (std::string(name) + ".sht")); };
    auto litShare = [&](const char* name) {
        const std::vector<int> lit = coverPixels(cover(name));
        return std::count(lit.begin(), lit.end(), 1) / 4096.0;
    };
    // The name of titleFine, a pixel a stroke, kept stroke for stroke
    // somewhere on its cover.
    auto fineNameKept = [&] {
        const std::vector<int> lit = coverPixels(cover("MARSH"));
        for (int top = 0; top + 7 <= 64; ++top)
            for (int left = 0; left + 29 <= 64; ++left) {
                bool same = true;
                for (int y = 0; y < 7 && same; ++y)
                    for (int x = 0; x < 29 && same; ++x)
                        same = lit[static_cast<std::size_t>((top + y) * 64 + left + x)] == titleText("MARSH", 1, 0, 0, x, y);
                if (same) return true;
            }
        return false;
    };
    const struct {
        const char* what;
        std::function<bool()> kept;
    } cases[] = {
        {"the title over a photo of the device", [&] { return cover("TILLY") == coverOf(titlePng("tilly", titleBold)); }},
        {"the title over a smoothed capture", [&] { return cover("GEMS") == coverOf(titlePng("gems", titleBanded)); }},
        // Its stars move: the screen taken is the one its line names.
        {"the title over another handheld's doubled capture",
         [&] { return run.output.find("\"Hawk\" as HAWK.HEX, cover from its title screen at ") != std::string::npos; }},
        {"the banner over a menu", [&] { return cover("MENU") == coverOf("src/Menu/banner.png"); }},
        {"the title after a credit that waits for A", [&] { return cover("ROBOTS") == coverOf(titlePng("robots", creditWaits)); }},
        {"the title after a save prompt", [&] { return cover("DRAGON") == coverOf(titlePng("dragon", savePrompt)); }},
        {"a level pack's title in each program", [&] {
             return cover("BLOCKPAC") == coverOf(titlePng("pack", levelPackA)) && cover("BLOCKPA2") == cover("BLOCKPAC") &&
                    cover("BLOCKPA3") == cover("BLOCKPAC");
         }},
        {"fine lettering's name, its strokes kept", fineNameKept},
        {"chunky blocks on dark, not inverted", [&] { return litShare("BLOCKS") > 0 && litShare("BLOCKS") < 0.5; }},
        {"a framed lit screen, not inverted", [&] { return litShare("SNOW") > 0.5; }},
    };
    // The pack's program without a title names the one whose title it took
    // (its path from the collection's folder, as a picture's),
    // and CARD.INI makes the same cover again in an empty folder.
    EXPECT_NE(readFile(root / "card/CARD.INI").find("cover=title screen of Block Pack 1/game.hex\r\n"), std::string::npos);
    fs::create_directories(root / "again");
    fs::copy_file(root / "card/CARD.INI", root / "again/CARD.INI");
    EXPECT_EQ(cardmake("-o again src").status, 0);
    EXPECT_EQ(readFile(root / "again/BLOCKPA3.sht"), cover("BLOCKPA3"));
    int kept = 0;
    std::string missed;
    for (const auto& c : cases) {
        if (c.kept())
            ++kept;
        else
            missed += std::string("\n  missed: ") + c.what;
    }
    EXPECT_GE(10 * kept, 9 * static_cast<int>(std::size(cases))) << kept << " of " << std::size(cases) << missed << "\n" << run.output;
    if (!missed.empty())
        std::printf("The card kept %d of %zu covers a person would;%s\n%s", kept, std::size(cases), missed.c_str(), run.output.c_str());
}

// The screens a game's run presses past reach its worker in a file
// ("@PATH", a code a line) as well as on its command line, so that however
// many screens games share, the command line stays within what any system
// takes (Windows takes 32767 characters: fifteen screens). Both give the
// same run; a file that is not one of codes is refused.
TEST_F(Cardmake, RunsTakeTheScreensToPressPastFromAFile)
{
    const fs::path games = testGames();
    if (!fs::exists(games / "splashA.hex")) GTEST_SKIP() << "no title games in this build";
    fs::copy_file(games / "splashA.hex", root / "splash.hex");
    const RunResult first = cardmake("--title-run-worker splash.hex");
    ASSERT_EQ(first.status, 0) << first.output;
    // The screen it stopped at (the splash), as a code: a digit for 4 pixels.
    const std::size_t rows = first.output.find('\n', first.output.find('\n') + 1) + 1;
    ASSERT_GE(first.output.size(), rows + 129 * 64);
    std::string code;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; x += 4) {
            int digit = 0;
            for (int bit = 0; bit < 4; ++bit)
                digit = digit << 1 | (first.output[rows + static_cast<std::size_t>(y * 129 + x + bit)] == '#' ? 1 : 0);
            code += "0123456789abcdef"[digit];
        }
    const std::string other(2048, 'f');  // a screen all lit, shown by no game
    const RunResult given = cardmake("--title-run-worker splash.hex " + other + " " + code);
    ASSERT_EQ(given.status, 0) << given.output;
    EXPECT_NE(given.output, first.output) << "not pressed past the splash";
    put("skip.txt", other + "\n" + code + "\n");
    const RunResult fromFile = cardmake("--title-run-worker splash.hex @skip.txt");
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(fromFile.output, given.output);
    put("bad.txt", code.substr(1) + "\n");
    for (const char* bad : {"@bad.txt", "@none.txt"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(cardmake(std::string("--title-run-worker splash.hex ") + bad).status, 1);
    }
}
