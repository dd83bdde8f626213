// spritegen run for real on the example sprites (a sheet, an animated GIF,
// a transparent sprite) and on the sprite sheets of a Debian game
// (kobodeluxe-data): the header it writes is compiled, as C and C++, by this
// machine's compiler and by the AVR toolchain of the device, and a program
// that includes it draws every frame and mask back to pixels, which must be
// the art's own two tones. Refusals write nothing.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

#include "e2e.h"

namespace {

// The game's sheets are optional. Where they are missing, the test made for them is skipped and
// the test on the chip runs with the example sprites alone.
const fs::path kobo = "/usr/share/kobo-deluxe/gfx";

// What spritegen said of one sprite: "file: name, WxH, N frames, form".
struct Made {
    std::string file, name;
    int width = 0, height = 0, frames = 0;
    std::string form;
};

// The result keeps the order of the output, so tests can pair entry i with the i-th picture they
// passed.
std::vector<Made> madeSprites(const std::string& output)
{
    std::vector<Made> made;
    // The last group takes in the size note of packed output, so both kinds of header are read by
    // one pattern. "frames?" accepts "1 frame" as well.
    static const std::regex line(R"((.+): (\w+), (\d+)x(\d+), (\d+) frames?, (no mask|mask separate|mask interleaved)(, \d+ bytes packed in \d+.*)?)");
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        // The whole line must match; lines that say something else are passed over. A refused run
        // therefore gives an empty list, which callers catch by checking its size.
        if (std::regex_match(text, m, line))
            made.push_back({m[1], m[2], std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), m[6]});
    }
    return made;
}

// The command goes through the shell, so paths must be quoted by the caller. A command that cannot
// be started counts as failed, like one that ends with another status than 0.
bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A program that includes the header and prints every frame of every
// sprite as it draws it: '#' lit, '.' unlit, ' ' not drawn. Packed arrays
// (`packed`) are first unpacked, frame by frame, by spriteunpack.h.
std::string drawBack(const fs::path& dir, const std::vector<Made>& sprites, bool packed = false)
{
    std::string table;
    for (const Made& s : sprites) {
        // An interleaved mask has no array of its own: it is marked by the flag in the table, and
        // its mask pointer stays nullptr, as for a sprite without a mask.
        std::string mask = s.form == "mask separate" ? s.name + "_mask" : "nullptr";
        // The frame count is taken from the header's own macro, for example SHIP_SHEET_FRAMES for
        // ship_sheet, and not from spritegen's message. A wrong or missing macro thus shows up as
        // a difference or a failed build.
        table += "    {\"" + s.name + "\", " + s.name + ", " + mask + ", " + std::to_string(s.form == "mask interleaved") +
                 ", " + [&] { std::string m = s.name; for (char& c : m) c = static_cast<char>(std::toupper(c)); return m; }() +
                 "_FRAMES},\n";
    }
    // Pixel (3, 9) of frame 1 of a 16 x 16 sprite: pages is 2, so its byte is 2 + (1 * 2 + 1) * 16
    // + 3 = 53, bit 1. Interleaved, it is 2 + 51 * 2 = 104, with the mask in 105. A pixel lit
    // under a mask that leaves it out prints '!', which artTones does not write, so such a pixel
    // fails the comparison. Packed frames are unpacked from the last to the first, so that no
    // frame can lean on the one before it having been unpacked.
    writeFile(dir / "drawBack.cpp",
              "#include \"sprites.h\"\n#include <cstdio>\n#include <vector>\n"
              "struct Sprite { const char* name; const unsigned char *image, *mask; int interleaved, frames; };\n"
              "static const Sprite all[] = {\n" + table + "};\n"
              "#ifdef PACKED\n"
              "static const unsigned char* plainOf(const unsigned char* packed, int frames) {\n"
              "  if (!packed) return nullptr;\n"
              "  unsigned n = spriteFrameBytes(packed);\n"
              "  auto* plain = new std::vector<unsigned char>(2 + frames * n);\n"
              "  (*plain)[0] = packed[0]; (*plain)[1] = packed[1];\n"
              "  for (int f = frames - 1; f >= 0; --f) spriteUnpack(packed, f, plain->data() + 2 + f * n);\n"
              "  return plain->data();\n"
              "}\n"
              "#endif\n"
              "int main() {\n"
              "  for (Sprite s : all) {\n"
              "#ifdef PACKED\n"
              "    s.image = plainOf(s.image, s.frames); s.mask = plainOf(s.mask, s.frames);\n"
              "#endif\n"
              "    int w = s.image[0], h = s.image[1], pages = (h + 7) / 8, step = s.interleaved ? 2 : 1;\n"
              "    std::printf(\"%s %d %d %d\\n\", s.name, w, h, s.frames);\n"
              "    for (int f = 0; f < s.frames; ++f)\n"
              "      for (int y = 0; y < h; ++y) {\n"
              "        for (int x = 0; x < w; ++x) {\n"
              "          int at = 2 + ((f * pages + y / 8) * w + x) * step;\n"
              "          int lit = s.image[at] >> (y % 8) & 1;\n"
              "          int drawn = s.interleaved ? s.image[at + 1] >> (y % 8) & 1 : s.mask ? s.mask[at] >> (y % 8) & 1 : 1;\n"
              "          std::putchar(!drawn ? (lit ? '!' : ' ') : lit ? '#' : '.');\n"
              "        }\n"
              "        std::putchar('\\n');\n"
              "      }\n"
              "  }\n"
              "}\n");
    std::string d = "'" + dir.string() + "'";
    // -Werror makes a warning in the generated header a failure. "(no build)" is no drawing, so
    // the comparison fails and shows this text.
    if (!run(std::string("c++ -std=c++17 -Wall -Wextra -Werror") + (packed ? " -DPACKED" : "") + " -o " + d + "/drawBack " + d +
             "/drawBack.cpp"))
        return "(no build)";
    RunResult drawn = runNative("./drawBack", dir);
    return drawn.output;
}

// The art's own two tones, frame by frame, read here independently: opaque
// where alpha is above half; lit by `lit` (of the RGB), unlit elsewhere.
using LitFn = std::function<bool(const unsigned char*)>;

// With a cell size of 0 the whole picture is one frame. Otherwise the cell must divide the picture
// exactly: the loops step by whole cells and do not check the right and bottom edges.
std::string artTones(const fs::path& file, const std::string& name, int cellW, int cellH, const LitFn& lit)
{
    std::string bytes = readFile(file);
    int w, h, frames = 1, channels;
    int* delays = nullptr;
    unsigned char* rgba;
    // An animated GIF needs a loader of its own, which returns its frames stacked in one buffer.
    // Other formats give one frame, so frames keeps its starting value of 1.
    if (bytes.compare(0, 4, "GIF8") == 0) {
        rgba = stbi_load_gif_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                         &delays, &w, &h, &frames, &channels, 4);
        // The frame delays are allocated by the loader and are not needed here; they are freed at
        // once, the pixels at the end.
        stbi_image_free(delays);
    } else {
        rgba = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                     &w, &h, &channels, 4);
    }
    if (rgba == nullptr) return "(no art)";
    if (cellW == 0) cellW = w, cellH = h;
    // A sheet of 64 x 16 cut into 16 x 16 gives 1 * 4 * 1 = 4 frames. This line must match the
    // program's printf character for character.
    std::string out = name + " " + std::to_string(cellW) + " " + std::to_string(cellH) + " " +
                      std::to_string(frames * (w / cellW) * (h / cellH)) + "\n";
    // Frames are numbered through the animation first, then by rows of cells from the top, then
    // from left to right. The header must use the same order.
    for (int f = 0; f < frames; ++f)
        for (int top = 0; top < h; top += cellH)
            for (int left = 0; left < w; left += cellW)
                for (int y = 0; y < cellH; ++y) {
                    for (int x = 0; x < cellW; ++x) {
                        // The row is counted over the stacked frames: f * h rows lie before frame
                        // f, then top + y within it. Four bytes belong to a pixel.
                        const unsigned char* p = rgba + ((static_cast<std::size_t>(f) * h + top + y) * w + left + x) * 4;
                        // Alpha 127 is still left out and 128 is drawn. Transparency is tested
                        // first, so the colour of a transparent pixel has no influence.
                        out += p[3] <= 127 ? ' ' : lit(p) ? '#' : '.';
                    }
                    out += '\n';
                }
    stbi_image_free(rgba);
    return out;
}

// Lit above half the light: the sRGB coding undone, Rec. 709 weights.
bool aboveHalfTheLight(const unsigned char* p)
{
    // The light is summed after undoing the coding, so a grey is lit from 188 on and not from 128:
    // 187 gives about 0.497 and 188 about 0.503. Pure green alone reaches 0.7152 and is lit; red
    // and blue together reach 0.2848 and are not.
    auto linear = [](unsigned char v) {
        double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]) > 0.5;
}

// Two drawings the same, or where they first differ (they are long).
::testing::AssertionResult sameDrawing(const std::string& drawn, const std::string& art)
{
    if (drawn == art) return ::testing::AssertionSuccess();
    // If one string is the beginning of the other, the walk ends at the length of the shorter one,
    // and that is reported as the difference.
    std::size_t at = 0;
    while (at < drawn.size() && at < art.size() && drawn[at] == art[at]) ++at;
    // Newlines are counted in the art up to the difference; one is added because lines are
    // numbered from 1.
    std::size_t line = static_cast<std::size_t>(std::count(art.begin(), art.begin() + static_cast<long>(at), '\n')) + 1;
    // The excerpt begins up to 80 characters before the difference and is 120 long, so the place
    // is seen with its surroundings. Near the start it begins at 0, which also keeps the unsigned
    // subtraction from wrapping.
    std::size_t from = at > 80 ? at - 80 : 0;
    return ::testing::AssertionFailure() << "drawn back and art differ at line " << line << ":\ndrawn: "
                                         << drawn.substr(from, 120) << "\nart:   " << art.substr(from, 120);
}

// The program runs in the test's own folder, so file names in args are relative to it, and without
// -o the header appears there as sprites.h. Arguments with spaces need quotes. The usual path of a
// test is: put art into work, run spritegen, read its messages with madeSprites, then compare the
// header's content with the art.
class Spritegen : public ::testing::Test {
protected:
    TempDir work;
    fs::path program = programFromEnv("KIV_SPRITEGEN");
    RunResult spritegen(const std::string& args) { return runProgram(program, work.path(), "", args); }
};

}  // namespace

TEST_F(Spritegen, TheExampleSpritesComeBackFromTheHeader)
{
    const fs::path sprites = sourceDir() / "examples/sprites";
    for (const char* name : {"Ship Sheet.png", "Coin.gif", "Space Alien.png"}) fs::copy_file(sprites / name, work / name);
    RunResult made = spritegen("'Ship Sheet.png' --name ship_strip Coin.gif 'Space Alien.png'");
    EXPECT_EQ(made.status, 2) << "--name names one picture only";
    // The sheet cut into frames, the others whole: one header of all three.
    made = spritegen("Coin.gif 'Space Alien.png' --frames 16x16 'Ship Sheet.png'");
    ASSERT_EQ(made.status, 0) << made.output;
    std::vector<Made> list = madeSprites(made.output);
    ASSERT_EQ(list.size(), 3u) << made.output;
    EXPECT_EQ(list[0].name, "coin");
    EXPECT_EQ(list[0].frames, 6);
    EXPECT_EQ(list[0].form, "mask separate");
    // The variable name is made from the file name: lower case, with the space turned into an
    // underscore.
    EXPECT_EQ(list[1].name, "space_alien");
    // 13 rows need two bytes a column with the second one partly used, a case that heights of 8 or
    // 16 do not cover.
    EXPECT_EQ(list[1].height, 13);
    EXPECT_EQ(list[2].name, "ship_sheet");
    EXPECT_EQ(list[2].frames, 4);
    // With no mask, the program draws unlit pixels where the art would have transparent ones, so
    // the comparison below holds only for a sheet that is fully opaque.
    EXPECT_EQ(list[2].form, "no mask");

    // The parts follow the order of the arguments, which is the order of the sprites in the
    // header. The coin and the sheet are drawn in two tones, so one value of the red channel tells
    // lit from unlit; the alien is judged by its light.
    std::string expected = artTones(work / "Coin.gif", "coin", 0, 0, [](const unsigned char* p) { return p[0] == 250; }) +
                           artTones(work / "Space Alien.png", "space_alien", 0, 0, aboveHalfTheLight) +
                           artTones(work / "Ship Sheet.png", "ship_sheet", 16, 16, [](const unsigned char* p) { return p[0] == 255; });
    EXPECT_TRUE(sameDrawing(drawBack(work.path(), list), expected));
}

TEST_F(Spritegen, SheetsOfARealGameComeBackInEveryMaskForm)
{
    if (!fs::exists(kobo / "player.png")) GTEST_SKIP() << kobo << " is missing (Debian: kobodeluxe-data)";
    struct Sheet {
        const char* file;
        // The cell is the side of a square frame in the sheet. The order matters, since sheets[i]
        // is later paired with all[i].
        int cell;
    } sheets[] = {{"player.png", 32}, {"bulletexpl2.png", 32}, {"bombdeto.png", 40}, {"bolt.png", 16}};
    // Three mask forms, packed and plain, give six rounds over the same files in one folder. That
    // is why the copies below overwrite what an earlier round left.
    for (const char* form : {"separate", "interleaved", "none"}) for (bool packed : {false, true}) {
        SCOPED_TRACE(std::string(form) + (packed ? ", packed" : ""));
        std::string expected;
        std::vector<Made> all;
        for (const Sheet& sheet : sheets) {
            fs::copy_file(kobo / sheet.file, work / sheet.file, fs::copy_options::overwrite_existing);
            std::string size = std::to_string(sheet.cell) + "x" + std::to_string(sheet.cell);
            // Each sheet gets a header of its own, player.png becoming player.h, so four headers
            // exist side by side before any is drawn.
            RunResult made = spritegen(std::string(packed ? "--compress " : "") + "--mask " + form + " --frames " + size + " " + sheet.file + " -o " +
                                       fs::path(sheet.file).stem().string() + ".h");
            ASSERT_EQ(made.status, 0) << made.output << made.errors;
            std::vector<Made> one = madeSprites(made.output);
            // One picture was passed, so one sprite must be reported. The assertion also guards
            // the access to one[0].
            ASSERT_EQ(one.size(), 1u);
            all.push_back(one[0]);
            // For the form "none" the spaces are replaced from the first newline on, because the
            // line before it, such as "name 32 32 8", is parted by spaces that must stay.
            std::string tones = artTones(work / sheet.file, one[0].name, sheet.cell, sheet.cell, aboveHalfTheLight);
            // Without a mask, what is not drawn is simply unlit.
            if (std::string(form) == "none")
                for (std::size_t i = tones.find('\n'); i < tones.size(); ++i)
                    if (tones[i] == ' ') tones[i] = '.';
            expected += tones;
        }
        // Each sheet's frames drawn back through its own header.
        std::string drawn;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // The drawing program knows its header by the name sprites.h alone, so the headers are
            // copied to that name one after another, and a program is built and run for each.
            fs::copy_file(work / (fs::path(sheets[i].file).stem().string() + ".h"), work / "sprites.h",
                          fs::copy_options::overwrite_existing);
            drawn += drawBack(work.path(), {all[i]}, packed);
        }
        EXPECT_TRUE(sameDrawing(drawn, expected));
    }
}

TEST_F(Spritegen, RefusalsNameTheProblemAndWriteNothing)
{
    // The pictures are plain white and opaque, as these refusals depend on names, sizes and
    // options and not on what is drawn.
    auto square = [](int, int) { return Rgba{255, 255, 255, 255}; };
    writePng(work / "Player Ship.png", 16, 16, square);
    // "Player Ship" and "player-ship" both become player_ship, which would define one array twice
    // in the header.
    writePng(work / "player-ship.png", 8, 8, square);
    writePng(work / "int.png", 8, 8, square);
    // 50 = 3 * 16 + 2 leaves two columns over, and 16 = 3 * 5 + 1 leaves one row. The other sizes
    // each break one limit: 300 is above 255, and 1024 * 128 = 131072 single-pixel frames are more
    // than 65535.
    writePng(work / "sheet.png", 50, 16, square);
    writePng(work / "huge.png", 300, 8, square);
    writePng(work / "wide.png", 1024, 128, square);
    writePng(work / "ゼルダ.png", 8, 8, square);
    // A header that is already there must survive a refusal. Its text is compared after each row,
    // so an output file opened too early, and thereby emptied, is noticed as well.
    writeFile(work / "sprites.h", "older header");
    // Status 1 means that a picture cannot be used, status 2 that the command line is wrong. The
    // last row has one good sprite before the bad one: the region 48 x 12 is lower than a 16 x 16
    // frame. Even then nothing may be written for the good one.
    struct Row {
        std::string args, error;
        int status;
    } rows[] = {
        {"'Player Ship.png' player-ship.png",
         "ERROR: player-ship.png: its name \"player_ship\" is also one of Player Ship.png; rename one, or use --name\n", 1},
        {"int.png", "ERROR: int.png: cannot be named \"int\": it is a keyword of C or C++\n", 1},
        {"--name 2fast int.png", "ERROR: int.png: cannot be named \"2fast\": it is no C identifier (letters, digits and _, not first a digit)\n", 1},
        {"--name __x int.png", "ERROR: int.png: cannot be named \"__x\": names that begin with __ or _ and a capital are the compiler's\n", 1},
        {"--frames 16x16 sheet.png", "ERROR: sheet.png: 50x16 does not divide into 16x16 frames: 2 columns left over on the right\n", 1},
        {"--frames 10x5 sheet.png", "ERROR: sheet.png: 50x16 does not divide into 10x5 frames: 1 rows left over at the bottom\n", 1},
        {"huge.png", "ERROR: huge.png: frames of 300x8 are larger than a sprite can be (255 on a side: its width and height are a byte each)\n", 1},
        {"--frames 1x1 wide.png",
         "ERROR: wide.png: cut into 1x1 frames gives 131072, more than a sprite can have (65535: the device numbers them in 16 bits)\n", 1},
        {"ゼルダ.png", "ERROR: ゼルダ.png: its name gives no C identifier; give one with --name\n", 1},
        {"missing.png", "ERROR: missing.png: cannot be read\n", 1},
        {"--frames 0x4 sheet.png", "ERROR: --frames takes WxH, each from 1 to 255 (16x16), or none\n", 2},
        {"sheet.png --frames 10x4", "ERROR: --frames cuts the pictures after it, and none follows\n", 2},
        {"--mask some sheet.png", "ERROR: --mask takes none, separate or interleaved, not \"some\"\n", 2},
        {"--compress=tiny sheet.png", "ERROR: --compress takes smallest or fast, not \"tiny\"\n", 2},
        {"--compress -o spriteunpack.h sheet.png",
         "ERROR: with --compress, spriteunpack.h is written beside the header: name the header otherwise\n", 2},
        // The picture options: what does not apply, values out of range,
        // regions the picture does not hold.
        {"--background white sheet.png", "ERROR: --background goes with --mask none only: with a mask, transparent pixels are not drawn\n", 2},
        {"--mask separate --background black sheet.png", "ERROR: --background goes with --mask none only: with a mask, transparent pixels are not drawn\n", 2},
        {"sheet.png --rotate 90", "ERROR: --rotate applies to the pictures after it, and none follows\n", 2},
        {"sheet.png --crop 0,0,8,8", "ERROR: --crop applies to the pictures after it, and none follows\n", 2},
        {"--flip both sheet.png", "ERROR: --flip takes h (left to right) or v (top to bottom), or none, not \"both\"\n", 2},
        {"--gamma 9 sheet.png", "ERROR: --gamma takes a number from 0.2 to 5 (1 changes nothing), not \"9\"\n", 2},
        {"--crop 40,0,20,16 sheet.png", "ERROR: sheet.png: the region 40,0,20,16 of --crop reaches outside the picture, which is 50x16\n", 1},
        {"--crop 0,0,48,16 --frames 16x16 --rotate 90 sheet.png --crop 2,0,48,12 --frames 16x16 sheet.png",
         "ERROR: sheet.png: 48x12 is smaller than one 16x16 frame\n", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        RunResult run = spritegen(row.args);
        EXPECT_EQ(run.status, row.status);
        // Just the beginning is compared, so further text may follow the message.
        EXPECT_EQ(run.output.substr(0, row.error.size()), row.error) << run.output;
        EXPECT_EQ(readFile(work / "sprites.h"), "older header");
    }
    // The name given instead, and a name from a script the device has no
    // letters for.
    RunResult named = spritegen("--name zelda ゼルダ.png");
    // This run succeeds and replaces the older header, so the same folder shows both outcomes.
    EXPECT_EQ(named.status, 0) << named.output;
    EXPECT_NE(readFile(work / "sprites.h").find("const unsigned char zelda[] PROGMEM = {"), std::string::npos);
}

TEST_F(Spritegen, TheDevicesToolchainPutsTheArraysInFlashByteForByte)
{
    if (!run("command -v avr-gcc >/dev/null && command -v avr-objcopy >/dev/null && command -v avr-nm >/dev/null"))
        GTEST_SKIP() << "the AVR toolchain is missing (Debian: gcc-avr, binutils-avr, avr-libc)";
    const fs::path sprites = sourceDir() / "examples/sprites";
    for (const char* name : {"Coin.gif", "Space Alien.png", "Ship Sheet.png"}) fs::copy_file(sprites / name, work / name);
    // One header in the default form, one interleaved and one packed, so the check covers plain
    // data as well as data with the unpacking code beside it.
    ASSERT_EQ(spritegen("Coin.gif 'Space Alien.png' --frames 16x16 'Ship Sheet.png'").status, 0);
    ASSERT_EQ(spritegen("--mask interleaved -o interleaved.h Coin.gif").status, 0);
    ASSERT_EQ(spritegen("--compress -o packed.h Coin.gif 'Space Alien.png' --frames 16x16 'Ship Sheet.png'").status, 0);
    for (const char* header : {"sprites.h", "interleaved.h", "packed.h"}) {
        SCOPED_TRACE(header);
        std::string text = readFile(work / header);
        // The arrays as the header's text says them.
        std::map<std::string, std::vector<int>> arrays;
        static const std::regex array(R"(const unsigned char (\w+)\[\] PROGMEM = \{([^}]*)\};)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), array); it != std::sregex_iterator(); ++it) {
            // Comments are removed first, since they contain digits, as in "// frame 0", that
            // would be read as bytes.
            std::string body = std::regex_replace((*it)[2].str(), std::regex("//[^\n]*"), "");
            std::vector<int>& bytes = arrays[(*it)[1]];
            // The hexadecimal form stands first: otherwise 0x1f would be split and its leading 0
            // taken as a number. Base 0 lets stoi read both forms.
            static const std::regex number(R"((0x[0-9a-f]+|\d+))");
            for (auto n = std::sregex_iterator(body.begin(), body.end(), number); n != std::sregex_iterator(); ++n)
                bytes.push_back(std::stoi((*n)[1].str(), nullptr, 0));
        }
        ASSERT_GE(arrays.size(), 1u);
        std::string h = "'" + (work / header).string() + "'", o = "'" + (work / "c.o").string() + "'";
        std::string flags = " -mmcu=atmega32u4 -Os -Wall -Wextra -Werror -c ";
        // -x names the language, because a file ending in .h would otherwise be compiled to a
        // precompiled header. Each run uses -Werror, so the header must be clean of warnings in
        // both languages.
        ASSERT_TRUE(run("avr-gcc -x c++ -std=c++17" + flags + h + " -o '" + (work / "cpp.o").string() + "'")) << "as C++";
        // The C object is the one examined below. In C these arrays have external linkage and stay
        // in the object; in C++ a const at file level is local and may be dropped when nothing
        // uses it.
        ASSERT_TRUE(run("avr-gcc -x c -std=c11" + flags + h + " -o " + o)) << "as C";
        // This takes the bytes of the flash data section alone. The object is not linked, so its
        // symbols count from the start of their section, and an address from avr-nm can serve as
        // an index into flash.bin.
        ASSERT_TRUE(run("avr-objcopy -O binary -j .progmem.data " + o + " '" + (work / "flash.bin").string() + "'"));
        ASSERT_TRUE(run("avr-nm -S --defined-only " + o + " > '" + (work / "symbols.txt").string() + "'"));
        std::string flash = readFile(work / "flash.bin");
        std::istringstream symbols(readFile(work / "symbols.txt"));
        int found = 0;
        for (std::string line; std::getline(symbols, line);) {
            // "address size kind name"; symbols without a size have three fields.
            std::istringstream fields(line);
            std::string address, size, kind, name;
            // Lines without a size fail to fill the four fields, and names that are not arrays of
            // the header, such as functions, are passed over.
            if (!(fields >> address >> size >> kind >> name) || !arrays.count(name)) continue;
            ++found;
            std::size_t at = std::stoul(address, nullptr, 16), length = std::stoul(size, nullptr, 16);
            // The range is checked before the bytes are read; a symbol reaching beyond the section
            // ends the test here.
            ASSERT_LE(at + length, flash.size()) << name;
            std::vector<int> stored;
            // char may be signed, so 0xff would become -1 and not equal the 255 read from the
            // text.
            for (std::size_t i = at; i < at + length; ++i) stored.push_back(static_cast<unsigned char>(flash[i]));
            EXPECT_EQ(stored, arrays[name]) << name;
        }
        // An array missing from the object would not be compared at all; the count finds it.
        EXPECT_EQ(found, static_cast<int>(arrays.size()));
    }
}

// Packed sprites on the display's chip itself: a program built with the AVR
// toolchain (tests/avr/unpackCheck.cpp) unpacks every frame of the example
// sprites and the game's sheets with spriteunpack.h, in every mask form, and
// compares each byte with the plain header's; it draws every frame across
// the screen's edges packed and plain, and the screens must agree. It runs
// on the simulated chip (runAvr, Debian's simavr).
TEST_F(Spritegen, PackedSpritesUnpackAndDrawOnTheChip)
{
#ifndef KIV_BUILT_RUNAVR
    GTEST_SKIP() << "runAvr was not built (Debian: libsimavr-dev)";
#else
    if (!run("command -v avr-g++ >/dev/null")) GTEST_SKIP() << "the AVR toolchain is missing (Debian: gcc-avr, avr-libc)";
    const fs::path sprites = sourceDir() / "examples/sprites";
    for (const char* name : {"Coin.gif", "Space Alien.png", "Ship Sheet.png"}) fs::copy_file(sprites / name, work / name);
    std::string art = "Coin.gif 'Space Alien.png' --frames 16x16 'Ship Sheet.png'";
    // The game's sheets are added where they are installed; the examples are enough for the test
    // to run.
    if (fs::exists(kobo / "player.png")) {
        for (const char* name : {"player.png", "bolt.png", "bombdeto.png"}) fs::copy_file(kobo / name, work / name);
        art += " --frames 32x32 player.png --frames 16x16 bolt.png --frames 40x40 bombdeto.png";
    }
    for (const char* form : {"separate", "interleaved", "none"}) {
        SCOPED_TRACE(form);
        // The plain and packed headers come from the same art and mask form, so entry i of one
        // table is the same sprite as entry i of the other.
        RunResult plain = spritegen("--mask " + std::string(form) + " -o plain.h " + art);
        ASSERT_EQ(plain.status, 0) << plain.output;
        RunResult packed = spritegen("--compress --mask " + std::string(form) + " -o packed.h " + art);
        ASSERT_EQ(packed.status, 0) << packed.output;
        std::vector<Made> made = madeSprites(packed.output);
        std::string rows;
        // One text serves for both tables, because the two headers use the same array names. The
        // frame count is written as a number from spritegen's message.
        for (const Made& s : made)
            rows += "    {\"" + s.name + "\", " + s.name + ", " + (s.form == "mask separate" ? s.name + "_mask" : "nullptr") +
                    ", " + std::to_string(s.form == "mask interleaved") + ", " + std::to_string(s.frames) + "},\n";
        // The largest frames here are 40 x 40: five pages of 40 columns are 200 bytes, and 400
        // with an interleaved mask. Larger art needs a larger FRAME_BYTES_MOST.
        writeFile(work / "spriteTables.h",
                  "struct SpriteRef { const char* name; const unsigned char *image, *mask; unsigned char interleaved; unsigned frames; };\n"
                  "extern const SpriteRef packedSprites[], plainSprites[];\n"
                  "extern const unsigned spriteCount;\n"
                  "#define FRAME_BYTES_MOST 400\n");
        // The headers define arrays of the same names, so each is included in a source file of its
        // own, where C++ keeps a const array local. The tables are declared extern to be seen by
        // the check program. spriteCount is written into the plain file alone, as it may be
        // defined once.
        for (const char* which : {"packed", "plain"})
            writeFile(work / (std::string(which) + "Table.cpp"),
                      "#include \"" + std::string(which) + ".h\"\n#include \"spriteTables.h\"\n"
                      "extern const SpriteRef " + which + "Sprites[] = {\n" + rows + "};\n" +
                      (std::string(which) == "plain" ? "extern const unsigned spriteCount = " + std::to_string(made.size()) + ";\n" : ""));
        std::string d = "'" + work.path().string() + "'";
        ASSERT_TRUE(run("avr-g++ -mmcu=atmega32u4 -Os -std=c++17 -Wall -Wextra -Werror -I" + d + " " + d + "/packedTable.cpp " + d +
                        "/plainTable.cpp '" + (sourceDir() / "tests/avr/unpackCheck.cpp").string() + "' -o " + d + "/check.elf"));
        // runAvr is this machine's program, whichever build of spritegen the suite runs.
        RunResult ran{"", run(std::string("'") + KIV_BUILT_RUNAVR + "' " + d + "/check.elf > " + d + "/ran.txt 2>&1") ? 0 : 1, ""};
        ran.output = readFile(work / "ran.txt");
        ASSERT_EQ(ran.status, 0) << ran.output;
        // "done" must be there too, so that a program that stops halfway is not taken for a
        // finished one.
        EXPECT_NE(ran.output.find("done\n"), std::string::npos) << ran.output;
        for (const Made& s : made)
            EXPECT_NE(ran.output.find(s.name + ": frame bytes "), std::string::npos) << s.name;
        std::regex checked(R"((\w+): frame bytes \d+, wrong bytes (\d+), wrong draws (\d+))");
        int sprites = 0;
        for (auto it = std::sregex_iterator(ran.output.begin(), ran.output.end(), checked); it != std::sregex_iterator(); ++it) {
            ++sprites;
            // Both counts must be 0: the first is of bytes that differ after unpacking, the second
            // of draws that differ on the screen.
            EXPECT_EQ((*it)[2].str() + " " + (*it)[3].str(), "0 0") << (*it)[1].str();
        }
        // A report line that is missing or has another form would simply not match, so the number
        // of matches is compared with the number of sprites.
        EXPECT_EQ(sprites, static_cast<int>(made.size()));
    }
#endif
}

// preview shows a header of packed sprites as it shows the plain one, and
// names what is wrong in a broken one.
TEST_F(Spritegen, PreviewShowsPackedSpritesAsPlainOnes)
{
    const fs::path sprites = sourceDir() / "examples/sprites";
    for (const char* name : {"Coin.gif", "Space Alien.png", "Ship Sheet.png"}) fs::copy_file(sprites / name, work / name);
    const fs::path preview = programFromEnv("KIV_PREVIEW");
    for (const char* form : {"separate", "interleaved", "none"}) {
        SCOPED_TRACE(form);
        std::string art = " --mask " + std::string(form) + " Coin.gif 'Space Alien.png' --frames 16x16 'Ship Sheet.png'";
        RunResult made = spritegen("-o plain.h" + art);
        ASSERT_EQ(made.status, 0) << made.output << made.errors;
        made = spritegen("--compress -o packed.h" + art);
        ASSERT_EQ(made.status, 0) << made.output << made.errors;
        RunResult plain = runProgram(preview, work.path(), "", "--ascii plain.h");
        RunResult packed = runProgram(preview, work.path(), "", "--ascii packed.h");
        ASSERT_EQ(plain.status, 0) << plain.output;
        // The headings contain the name of the header, the one difference allowed between the two
        // texts. After it is replaced, the outputs must be equal, frames and mask forms included.
        EXPECT_EQ(std::regex_replace(packed.output, std::regex("packed.h"), "plain.h"), plain.output);
    }
    // A copy that reaches before the frame's start.
    std::string text = readFile(work / "packed.h");
    std::size_t at = text.find("const unsigned char coin[] PROGMEM = {");
    ASSERT_NE(at, std::string::npos);
    std::size_t frame = text.find("// frame 0", at);
    ASSERT_NE(frame, std::string::npos);
    // Searching on from the array's name and then from its first frame comment finds the first
    // line of data of that frame, past the size bytes.
    std::size_t line = text.find("    0x", frame);
    text.replace(line, 14, "    0x02, 0xff,");
    writeFile(work / "broken.h", text);
    RunResult broken = runProgram(preview, work.path(), "", "--ascii broken.h");
    EXPECT_NE(broken.status, 0);
    // The message must name the array, so that the reader of a header with several sprites knows
    // which one is damaged.
    EXPECT_NE(broken.output.find("array coin is not a packed sprite"), std::string::npos) << broken.output;
}

namespace {

// The frames of the first array of a header, drawn: each frame's rows
// joined by '/', '#' lit, '.' unlit; frames apart by a space.
std::string framesOf(const std::string& header)
{
    static const std::regex array(R"(const unsigned char \w+\[\] PROGMEM = \{([^}]*)\};)");
    std::smatch m;
    if (!std::regex_search(header, m, array)) return "(no array)";
    std::string body = std::regex_replace(m[1].str(), std::regex("//[^\n]*"), "");
    std::vector<int> bytes;
    static const std::regex number(R"((0x[0-9a-f]+|\d+))");
    for (auto n = std::sregex_iterator(body.begin(), body.end(), number); n != std::sregex_iterator(); ++n)
        bytes.push_back(std::stoi((*n)[1].str(), nullptr, 0));
    // The first two bytes are the width and the height; without them there is nothing to draw. The
    // bracketed texts equal no expected drawing, so the test fails and shows them.
    if (bytes.size() < 2 || bytes[0] == 0) return "(no sprite)";
    const std::size_t w = static_cast<std::size_t>(bytes[0]), h = static_cast<std::size_t>(bytes[1]);
    // Height is rounded up to whole bytes: a 4 x 4 frame takes 1 * 4 bytes, so a sheet of two has
    // 2 + 8 bytes in all.
    const std::size_t perFrame = (h + 7) / 8 * w;
    std::string drawn;
    // The end of each frame is checked and not just its start, so bytes that do not make up a
    // whole frame are not drawn.
    for (std::size_t at = 2; at + perFrame <= bytes.size(); at += perFrame) {
        if (at > 2) drawn += ' ';
        for (std::size_t y = 0; y < h; ++y) {
            if (y > 0) drawn += '/';
            for (std::size_t x = 0; x < w; ++x) drawn += bytes[at + y / 8 * w + x] >> (y % 8) & 1 ? '#' : '.';
        }
    }
    return drawn;
}

}  // namespace

// What each picture option does to a sprite: a sheet of two 4 x 4 frames
// drawn in two colours, a strip of four greys, a strip with transparency.
TEST_F(Spritegen, PictureOptionsDoWhatTheySay)
{
    // Frame 0 lights its top left pixel, frame 1 the two top left ones.
    writePng(work / "sheet.png", 8, 4, [](int x, int y) {
        // The lit pixels are not symmetric within a frame, so each turn and flip gives a different
        // drawing. x = 4 and 5 are columns 0 and 1 of the second frame.
        unsigned char v = y == 0 && (x == 0 || x == 4 || x == 5) ? 255 : 0;
        return Rgba{v, v, v, 255};
    });
    // Stored 64, 100, 150 and 200: made two tones by the default method,
    // lit above 187.
    writePng(work / "greys.png", 4, 1, [](int x, int) {
        const unsigned char levels[] = {64, 100, 150, 200};
        return Rgba{levels[x], levels[x], levels[x], 255};
    });
    // Transparent, transparent, white, black.
    writePng(work / "hole.png", 4, 1, [](int x, int) {
        // The transparent pixels are stored black. If their colour were used and not the
        // background, "--background white" would change nothing.
        unsigned char v = x == 2 ? 255 : 0;
        return Rgba{v, v, v, static_cast<unsigned char>(x < 2 ? 0 : 255)};
    });
    // The turn is clockwise: the top left pixel goes to the top right. Turning comes before
    // flipping: at 270 degrees frame 1 lights (0,3) and (0,2), and the flip brings them to (0,0)
    // and (0,1); the other order would end in the right column. --invert swaps the art's own
    // pixels and not the background: the transparent pair stays lit while white and black change
    // places, giving "##.#".
    struct Row {
        // The numbers beside the greys are the adjusted values, compared with 187. Brightness 50
        // goes half the way to 255, so 64 becomes 160. Contrast 50 spreads the values threefold
        // around 127.5: 150 becomes 127.5 + 22.5 * 3 = 195 and is lit, while 64 and 200 stop at
        // the ends, 0 and 255. Gamma 4 takes the fourth root of the share of 255, so 64 becomes
        // 180 and stays just dark.
        std::string args, frames;
    } rows[] = {
        {"--frames 4x4 sheet.png", "#.../..../..../.... ##../..../..../...."},
        // Each frame turned and mirrored on its own, in the same order.
        {"--frames 4x4 --flip h sheet.png", "...#/..../..../.... ..##/..../..../...."},
        {"--frames 4x4 --flip v sheet.png", "..../..../..../#... ..../..../..../##.."},
        {"--frames 4x4 --rotate 90 sheet.png", "...#/..../..../.... ...#/...#/..../...."},
        {"--frames 4x4 --rotate 180 sheet.png", "..../..../..../...# ..../..../..../..##"},
        {"--frames 4x4 --rotate 270 --flip v sheet.png", "#.../..../..../.... #.../#.../..../...."},
        // The region is cut into frames; 4 x 2 frames turned are 2 x 4.
        {"--crop 4,0,4,4 sheet.png", "##../..../..../...."},
        {"--crop 0,0,8,2 --frames 4x2 sheet.png", "#.../.... ##../...."},
        {"--crop 0,0,8,2 --frames 4x2 --rotate 90 sheet.png", ".#/../../.. .#/.#/../.."},
        // Light adjustments change art that goes through the tone method,
        // not art drawn in two colours.
        {"greys.png", "...#"},
        {"--brightness 50 greys.png", "..##"},   // 160, 177, 202, 227
        {"--brightness -50 greys.png", "...."},  // 32, 50, 75, 100
        {"--contrast 50 greys.png", "..##"},     // 0, 45, 195, 255
        {"--gamma 4 greys.png", ".###"},         // 180, 202, 223, 240
        {"--gamma 0.5 greys.png", "...."},       // 16, 39, 88, 157
        {"--brightness -100 --frames 4x4 sheet.png", "#.../..../..../.... ##../..../..../...."},
        // Without a mask, transparent pixels are the background.
        {"--mask none hole.png", "..#."},
        {"--mask none --background white hole.png", "###."},
        {"--mask none --background white --invert hole.png", "##.#"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        RunResult run = spritegen(row.args);
        // The run has to succeed before the header is read, since a refused row would leave the
        // header of the row before it.
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(framesOf(readFile(work / "sprites.h")), row.frames);
    }
}

// The picture options at the values that change nothing give the header of
// a run without them.
TEST_F(Spritegen, NeutralPictureOptionsChangeNothing)
{
    const fs::path sprites = sourceDir() / "examples/sprites";
    for (const char* name : {"Ship Sheet.png", "Coin.gif", "Space Alien.png"}) fs::copy_file(sprites / name, work / name);
    const std::string art = "Coin.gif 'Space Alien.png' --frames 16x16 'Ship Sheet.png'";
    // Both headers are called sprites.h and differ in their folder alone, so text taken from the
    // output's file name cannot make them differ.
    fs::create_directory(work / "plain");
    fs::create_directory(work / "same");
    // Three ways of making two tones are covered, the last with interleaved masks, because an
    // adjustment that is not quite neutral might show in one of them and not in the others.
    for (const char* method : {"", "--dither crisp", "--dither light-true --mask interleaved"}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(spritegen(std::string("-o plain/sprites.h ") + method + " " + art).status, 0);
        for (const char* neutral : {"--brightness 0 --contrast 0 --gamma 1", "--rotate 0 --flip none --crop none"}) {
            SCOPED_TRACE(neutral);
            ASSERT_EQ(spritegen(std::string("-o same/sprites.h ") + method + " " + neutral + " " + art).status, 0);
            // The headers are compared as whole text, comments and macros included, and not just
            // by their frames.
            EXPECT_EQ(readFile(work / "same/sprites.h"), readFile(work / "plain/sprites.h"));
        }
        // Each picture's whole region.
        ASSERT_EQ(spritegen(std::string("-o same/sprites.h ") + method +
                            " --crop 0,0,12,12 Coin.gif --crop 0,0,16,13 'Space Alien.png' --crop 0,0,64,16 --frames 16x16 "
                            "'Ship Sheet.png'")
                      .status,
                  0);
        EXPECT_EQ(readFile(work / "same/sprites.h"), readFile(work / "plain/sprites.h"));
    }
}
