// preview: shows on the computer what the device will show, from the very
// files the device reads.
//
//   preview [-o FILE] [--ascii] FILE...
//
// list.txt (or any .txt catalogue): a contact sheet of its pictures, found
// beside it by their short names. .sht files: those pictures. Pictures
// (PNG, or any the decoder reads): as hexlist would convert them, those
// that are not 64 x 64 marked. A font header
// (.h): every character with its code, and a sample line. The result is a
// PNG (preview.png unless -o names another) or, with --ascii, text on
// standard output.

#include <stb_image.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue.h"
#include "commandLine.h"
#include "fileOperands.h"
#include "fontTable.h"
#include "image.h"
#include "imageFile.h"
#include "pictureFile.h"
#include "platform.h"
#include "render.h"

namespace {

struct Section {
    Image image;
    std::string text;
};

// Reports a problem with a file; false, for the caller to pass on.
bool fail(const std::string& file, const std::string& problem)
{
    std::printf("ERROR: %s: %s\n", file.c_str(), problem.c_str());
    return false;
}

// The same, as the program's exit status.
int failure(const std::string& file, const std::string& problem)
{
    fail(file, problem);
    return 1;
}

bool readWhole(const std::string& path, std::string& bytes)
{
    std::FILE* in = openFile(path.c_str(), "rb");
    if (in == nullptr) return false;
    bytes.clear();
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    bool read = !std::ferror(in);
    std::fclose(in);
    return read;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string directoryOf(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string baseName(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file's name with the folder it lies in, which tells one card or font
// from another: "card/list.txt".
std::string nameWithFolder(const std::string& path)
{
    std::string folder = directoryOf(path);
    if (folder.empty()) return baseName(path);
    return baseName(folder.substr(0, folder.size() - 1)) + "/" + baseName(path);
}

SheetPicture loadPicture(const std::string& title, const std::string& path)
{
    SheetPicture picture{title, "", {}, ""};
    std::string bytes;
    if (!readWhole(path, bytes))
        picture.problem = "missing";
    else if (bytes.size() != 512)
        picture.problem = std::to_string(bytes.size()) + " bytes";
    else
        picture.bytes.assign(bytes.begin(), bytes.end());
    return picture;
}

// A picture (PNG or any the decoder reads) as hexlist would convert it;
// one that is not 64 x 64 is marked with its size and not decoded. False
// when it is no picture the decoder reads.
bool convertedPicture(const std::string& path, SheetPicture& picture)
{
    picture = {baseName(path), "", {}, ""};
    ImageFile file;
    if (!openImage(path.c_str(), file)) return false;
    if (file.width != pictureSide || file.height != pictureSide) {
        picture.problem = std::to_string(file.width) + "x" + std::to_string(file.height) + ", not 64x64";
        closeImage(file);
        return true;
    }
    unsigned char* rgba = decodeImage(file);
    if (rgba == nullptr) {
        picture.problem = "broken";
        return true;
    }
    picture.bytes.resize(pictureBytes);
    pageBytes(rgba, picture.bytes.data());
    stbi_image_free(rgba);
    return true;
}

bool catalogueSection(const std::string& path, const std::string& text, bool ascii, Section& section)
{
    std::vector<CatalogueEntry> entries;
    std::string error;
    if (!parseCatalogue(text, entries, error)) return fail(path, error);
    std::vector<SheetPicture> pictures;
    for (const CatalogueEntry& entry : entries) {
        pictures.push_back(loadPicture(entry.title, directoryOf(path) + pictureFileName(entry.shortName)));
        std::string& warning = pictures.back().warning;
        if (!isDeviceName(entry.shortName))
            warning = "not an 8.3 name: the device cannot open \"" + pictureFileName(entry.shortName) + "\"";
        if (!deviceCanShow(entry.title))
            warning += (warning.empty() ? "" : "; ") +
                       std::string("title not shown whole: the device's font has the characters ' ' to '~' only");
    }
    std::string heading = nameWithFolder(path) + " (" + std::to_string(entries.size()) + " entries)";
    if (ascii)
        section.text = asciiSheet(heading, pictures);
    else
        section.image = renderSheet(heading, pictures);
    return true;
}

bool fontSection(const std::string& path, const std::string& text, bool ascii, Section& section)
{
    DisplayFont font;
    std::string error;
    if (!parseFontHeader(text, font, error)) return fail(path, error);
    std::string heading = nameWithFolder(path) + " (" + std::to_string(font.glyphs) + " characters)";
    if (ascii)
        section.text = asciiSpecimen(heading, font);
    else
        section.image = renderSpecimen(heading, font);
    return true;
}

const char* const usageText =
    "usage: preview [-o FILE] [--ascii] FILE...\n"
    "       preview -h | --help | --version\n"
    "Shows what the device will show, from the files it reads.\n"
    "  FILE       a catalogue (list.txt, its pictures found beside it), picture\n"
    "             files (.sht), a font header (.h), or pictures (.png, .jpg...)\n"
    "             shown as hexlist converts them (red above 128 lit)\n"
    "  -o FILE    the PNG to write (default: preview.png)\n"
    "  --ascii    print the preview as text instead of writing a PNG\n"
    "On Windows, FILE may hold the wildcards * and ?, expanded as a Unix shell\n"
    "expands them.\n"
    "Status: 0 when the preview was made, 1 when a file was refused, 2 for a bad\n"
    "command line.\n";

}  // namespace

int main(int argc, char** argv)
{
    std::string output = "preview.png";
    bool ascii = false;
    bool optionsEnd = false;
    std::vector<std::string> operands;
    const std::vector<std::string> arguments = commandArguments(argc, argv);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnd || !isOption(arg)) {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            return printHelp(usageText);
        } else if (arg == "--version") {
            return printVersion("preview");
        } else if (arg == "--ascii") {
            ascii = true;
        } else if (arg == "-o") {
            if (++i == arguments.size()) return badCommandLine("-o needs a file name", usageText);
            output = arguments[i];
        } else {
            return badCommandLine(("unknown option " + arg).c_str(), usageText);
        }
    }
    if (operands.empty()) return badCommandLine("no files to preview", usageText);
    std::vector<std::string> files;
    if (!expandFileOperands(operands, files)) return 1;

    std::vector<Section> sections;
    std::vector<SheetPicture> loose;  // .sht files and pictures given one by one
    for (const std::string& path : files) {
        std::string bytes;
        if (!readWhole(path, bytes)) return failure(path, "cannot be read");
        Section section;
        if (endsWith(path, ".sht")) {
            if (bytes.size() != 512)
                return failure(path, "a picture file holds 512 bytes, this one " + std::to_string(bytes.size()));
            loose.push_back({baseName(path), "", std::vector<unsigned char>(bytes.begin(), bytes.end()), ""});
            continue;
        }
        bool ok;
        if (endsWith(path, ".txt")) {
            ok = catalogueSection(path, bytes, ascii, section);
        } else if (endsWith(path, ".h")) {
            ok = fontSection(path, bytes, ascii, section);
        } else {
            SheetPicture picture;
            if (!convertedPicture(path, picture))
                return failure(path, "not a catalogue (.txt), picture file (.sht), font header (.h) or picture");
            loose.push_back(picture);
            continue;
        }
        if (!ok) return 1;
        sections.push_back(section);
    }
    if (!loose.empty()) {
        Section section;
        std::string heading = std::to_string(loose.size()) + " picture" + (loose.size() > 1 ? "s" : "");
        if (ascii)
            section.text = asciiSheet(heading, loose);
        else
            section.image = renderSheet(heading, loose);
        sections.push_back(section);
    }

    if (ascii) {
        for (const Section& section : sections) std::fputs((section.text + "\n").c_str(), stdout);
        return 0;
    }
    std::vector<Image> images;
    for (const Section& section : sections) images.push_back(section.image);
    if (!writePng(stack(images, 8, colors::grid), output)) return failure(output, "cannot be written");
    std::printf("Preview written to %s\n", output.c_str());
    return 0;
}
