// preview: shows on the computer what the device will show, from the very
// files the device reads.
//
//   preview [-o FILE] [--ascii] FILE...
//
// list.txt (or any .txt catalogue): a contact sheet of its pictures, found
// beside it by their short names. .sht files: those pictures. Pictures
// (PNG, or any the decoder reads): as hexlist would convert them, those
// that are not 64 x 64 marked. A font header
// (.h): every character with its code, and a sample line. A sprites header
// (.h from spritegen): every sprite with its frames in rows, what the mask
// leaves undrawn in a third tone. The result is a
// PNG (preview.png unless -o names another) or, with --ascii, text on
// standard output.

#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue.h"
#include "commandLine.h"
#include "fileOperands.h"
#include "fontTable.h"
#include "image.h"
#include "imageFile.h"
#include "pages.h"
#include "spriteTable.h"
#include "wholeFile.h"
#include "pictureFile.h"
#include "platform.h"
#include "render.h"

namespace {

// What a preview shows: a catalogue, a font, or the pictures and picture
// files given one by one. A catalogue's pictures are read only when its
// page is drawn.
struct Section {
    enum Kind { catalogueKind, fontKind, picturesKind, spritesKind } kind;
    std::string path, name;                // the file, and its name with its folder
    std::vector<CatalogueEntry> entries;   // catalogue
    DisplayFont font;                      // font
    std::vector<SheetPicture> pictures;    // pictures
    std::vector<SpriteImage> sprites;      // sprites
};

// What preview's pages say of themselves, so that a later preview knows them.
const std::string previewSoftware = "kivtools preview";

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

bool readWhole(const std::string& path, std::string& bytes) { return readWholeFile(path.c_str(), bytes); }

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

// The pictures of catalogue entries [first, first + count), each with what
// the device will make of its name and title.
std::vector<SheetPicture> cataloguePictures(const Section& section, int first, int count)
{
    std::vector<SheetPicture> pictures;
    for (int i = first; i < first + count; ++i) {
        const CatalogueEntry& entry = section.entries[static_cast<std::size_t>(i)];
        pictures.push_back(loadPicture(entry.title, directoryOf(section.path) + pictureFileName(entry.shortName)));
        std::string& warning = pictures.back().warning;
        if (!isDeviceName(entry.shortName))
            warning = "not an 8.3 name: the device cannot open \"" + pictureFileName(entry.shortName) + "\"";
        if (!deviceCanShow(entry.title))
            warning += (warning.empty() ? "" : "; ") +
                       std::string("title not shown whole: the device's font has the characters ' ' to '~' only");
    }
    return pictures;
}

int pictureCount(const Section& section)
{
    switch (section.kind) {
    case Section::catalogueKind: return static_cast<int>(section.entries.size());
    case Section::picturesKind: return static_cast<int>(section.pictures.size());
    case Section::fontKind:
    case Section::spritesKind: break;
    }
    return -1;
}

// The parts a section is drawn in.
std::vector<PagePart> sectionParts(std::size_t index, const Section& section)
{
    if (section.kind == Section::fontKind) return {{index, 0, -1, layout::specimenHeight}};
    if (section.kind != Section::spritesKind) return pictureParts(index, pictureCount(section));
    std::vector<PagePart> parts;
    for (std::size_t i = 0; i < section.sprites.size(); ++i) {
        const SpriteImage& sprite = section.sprites[i];
        int rows = std::max(1, (pages::heightLimit - layout::margin - layout::headingHeight) / spriteLayout::frameHeight(sprite));
        int perPart = rows * spriteLayout::framesPerRow(sprite);
        for (int first = 0; first < sprite.frames; first += perPart) {
            int count = std::min(perPart, sprite.frames - first);
            parts.push_back({index, first, count, spriteLayout::height(sprite, count), static_cast<int>(i)});
        }
    }
    return parts;
}

// "card/list.txt (1500 entries)", or for a part of it "card/list.txt
// (entries 65 to 128 of 1500)".
std::string heading(const Section& section, const PagePart& part)
{
    if (section.kind == Section::fontKind)
        return section.name + " (" + std::to_string(section.font.glyphs) + " characters)";
    if (section.kind == Section::spritesKind) {
        const SpriteImage& sprite = section.sprites[static_cast<std::size_t>(part.item)];
        std::string frames = part.count == sprite.frames
                                 ? std::to_string(sprite.frames) + (sprite.frames == 1 ? " frame" : " frames")
                                 : "frames " + std::to_string(part.first + 1) + " to " +
                                       std::to_string(part.first + part.count) + " of " + std::to_string(sprite.frames);
        return section.name + ": " + sprite.name + " (" + std::to_string(sprite.width) + "x" +
               std::to_string(sprite.height) + ", " + frames + ", " + sprite.form + ")";
    }
    int total = pictureCount(section);
    const char* what = section.kind == Section::catalogueKind ? "entries" : "pictures";
    if (part.count == total) {
        if (section.kind == Section::catalogueKind) return section.name + " (" + std::to_string(total) + " entries)";
        return std::to_string(total) + " picture" + (total > 1 ? "s" : "");
    }
    std::string range = std::string(what) + " " + std::to_string(part.first + 1) + " to " +
                        std::to_string(part.first + part.count) + " of " + std::to_string(total);
    return section.kind == Section::catalogueKind ? section.name + " (" + range + ")" : range;
}

std::vector<SheetPicture> partPictures(const Section& section, const PagePart& part)
{
    if (section.kind == Section::catalogueKind) return cataloguePictures(section, part.first, part.count);
    auto first = section.pictures.begin() + part.first;
    return std::vector<SheetPicture>(first, first + part.count);
}

Image renderPart(const Section& section, const PagePart& part)
{
    if (section.kind == Section::fontKind) return renderSpecimen(heading(section, part), section.font);
    if (section.kind == Section::spritesKind)
        return renderSprite(heading(section, part), section.sprites[static_cast<std::size_t>(part.item)], part.first,
                            part.count);
    return renderSheet(heading(section, part), partPictures(section, part));
}

std::string asciiSection(const Section& section)
{
    PagePart whole{0, 0, pictureCount(section), 0};
    if (section.kind == Section::fontKind) return asciiSpecimen(heading(section, whole), section.font);
    if (section.kind == Section::spritesKind) {
        std::string text;
        for (std::size_t i = 0; i < section.sprites.size(); ++i) {
            PagePart all{0, 0, section.sprites[i].frames, 0, static_cast<int>(i)};
            text += (i > 0 ? "\n" : "") + asciiSprite(heading(section, all), section.sprites[i]);
        }
        return text;
    }
    return asciiSheet(heading(section, whole), partPictures(section, whole));
}

// Pages of an earlier preview under the same name that this one did not
// write: removed when they carry preview's mark, else named as not part of
// this preview.
void clearStalePages(const std::string& output, const std::vector<std::string>& written)
{
    std::string folder = directoryOf(output);
    FoundEntry entry;
    EntryScan* scan = findFirstEntry((folder + "*").c_str(), entry);
    if (scan == nullptr) return;
    std::vector<std::string> stale;
    do {
        std::string path = folder + entry.name;
        if (!entry.isDirectory && isPageName(entry.name, output) &&
            std::find(written.begin(), written.end(), path) == written.end())
            stale.push_back(path);
    } while (findNextEntry(scan, entry));
    closeEntryScan(scan);
    std::sort(stale.begin(), stale.end());
    for (const std::string& path : stale) {
        if (madeBy(path, previewSoftware) && removeFile(path.c_str()))
            std::printf("Removed %s, a page of an earlier preview\n", path.c_str());
        else
            std::printf("NOTE: %s is not part of this preview\n", path.c_str());
    }
}

const char* const usageText =
    "usage: preview [-o FILE] [--ascii] FILE...\n"
    "       preview -h | --help | --version\n"
    "Shows what the device will show, from the files it reads.\n"
    "  FILE       a catalogue (list.txt, its pictures found beside it), picture\n"
    "             files (.sht), a font or sprites header (.h), or pictures (.png,\n"
    "             .jpg...) shown as hexlist converts them (red above 128 lit)\n"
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
    Section loose{Section::picturesKind, "", "", {}, {}, {}, {}};  // .sht files and pictures given one by one
    for (const std::string& path : files) {
        std::string bytes;
        if (!readWhole(path, bytes)) return failure(path, "cannot be read");
        if (endsWith(path, ".sht")) {
            if (bytes.size() != 512)
                return failure(path, "a picture file holds 512 bytes, this one " + std::to_string(bytes.size()));
            loose.pictures.push_back({baseName(path), "", std::vector<unsigned char>(bytes.begin(), bytes.end()), ""});
            continue;
        }
        Section section{Section::catalogueKind, path, nameWithFolder(path), {}, {}, {}, {}};
        std::string error;
        if (endsWith(path, ".txt")) {
            if (!parseCatalogue(bytes, section.entries, error)) return failure(path, error);
        } else if (endsWith(path, ".h") && isSpriteHeader(bytes)) {
            section.kind = Section::spritesKind;
            if (!parseSpriteHeader(bytes, section.sprites, error)) return failure(path, error);
        } else if (endsWith(path, ".h")) {
            section.kind = Section::fontKind;
            if (!parseFontHeader(bytes, section.font, error)) return failure(path, error);
        } else {
            SheetPicture picture;
            if (!convertedPicture(path, picture))
                return failure(path, "not a catalogue (.txt), picture file (.sht), font header (.h) or picture");
            loose.pictures.push_back(picture);
            continue;
        }
        sections.push_back(section);
    }
    if (!loose.pictures.empty()) sections.push_back(loose);

    if (ascii) {
        for (const Section& section : sections) std::fputs((asciiSection(section) + "\n").c_str(), stdout);
        return 0;
    }
    // Page by page: each is drawn, written and let go before the next.
    std::vector<PagePart> parts;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        std::vector<PagePart> more = sectionParts(s, sections[s]);
        parts.insert(parts.end(), more.begin(), more.end());
    }
    std::vector<Page> plan = planPages(parts);
    std::vector<std::string> names = pageNames(output, plan.size());
    for (std::size_t p = 0; p < plan.size(); ++p) {
        std::vector<Image> parts;
        std::string headings;
        for (const PagePart& part : plan[p]) {
            parts.push_back(renderPart(sections[part.section], part));
            headings += (headings.empty() ? "" : "; ") + heading(sections[part.section], part);
        }
        if (!writePng(stack(parts, pages::gap, colors::grid), names[p], previewSoftware))
            return failure(names[p], "cannot be written");
        if (plan.size() == 1)
            std::printf("Preview written to %s\n", names[p].c_str());
        else
            std::printf("Preview written to %s: %s\n", names[p].c_str(), headings.c_str());
    }
    clearStalePages(output, names);
    return 0;
}
