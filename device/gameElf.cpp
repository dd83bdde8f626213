/*
 * Turns the bytes of a linked AVR ELF into a flash image, a sorted symbol list and a sorted line
 * table, then answers which function and source line a program address belongs to. GameElf::read
 * does all the parsing with libelf and libdw and must succeed before the lookups can find
 * anything. The lookups rely on the orders its two sorts leave behind, and they build in both
 * configurations; without KIV_GAME_ELF, read fails with a message.
 */
#include "gameElf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if KIV_GAME_ELF
#include <cxxabi.h>
#include <elfutils/libdw.h>
#include <gelf.h>
#include <libelf.h>
#endif

// The literal is split because a hex escape takes every hex digit after it: written as one, the E
// of ELF would become part of the escape.
bool GameElf::isElf(const std::string& bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "\x7f" "ELF") == 0; }

#if !KIV_GAME_ELF

bool GameElf::supported() { return false; }

bool GameElf::read(const std::string&, std::uint32_t, std::string& problem)
{
    problem = "an ELF file, which this build of hexrun does not read: give the .hex avr-objcopy makes of it";
    return false;
}

#else

bool GameElf::supported() { return true; }

namespace {

// Where avr-gcc's linker puts the RAM and the EEPROM in an ELF's addresses.
constexpr std::uint64_t ramBase = 0x800000, eepromBase = 0x810000;

// Cuts after whichever separator comes last, so paths that mix both kinds work: "src\lib/game.c"
// gives "game.c". A path without one comes back whole.
std::string baseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    if (backslash != nullptr && (slash == nullptr || backslash > slash)) slash = backslash;
    return slash != nullptr ? slash + 1 : path;
}

// Only names starting with _Z are demangled: "_Z4loopv" becomes "loop()", while "main" stays as it
// is. A name the demangler rejects is kept raw. The demangler's result is allocated with malloc,
// hence std::free, which also accepts null.
std::string readableName(const char* name)
{
    if (name[0] == '_' && name[1] == 'Z') {
        int status = 0;
        char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        if (plain != nullptr && status == 0) {
            std::string text = plain;
            std::free(plain);
            return text;
        }
        std::free(plain);
    }
    return name;
}

// Frees what libelf and libdw hold of the file, however the read ends.
struct Opened {
    Elf* elf = nullptr;
    Dwarf* dwarf = nullptr;
    ~Opened()
    {
        // The Dwarf handle was opened on top of the Elf handle and uses it, so it has to be closed
        // first.
        if (dwarf != nullptr) dwarf_end(dwarf);
        if (elf != nullptr) elf_end(elf);
    }
};

}  // namespace

bool GameElf::read(const std::string& bytes, std::uint32_t flashLimit, std::string& problem)
{
    // Results of an earlier read go first. Every failing return comes before any of them is filled
    // again, so a failed read leaves them empty.
    flash.clear();
    symbols.clear();
    lines_.clear();
    files_.clear();
    programBytes = 0;
    // libelf requires this call before its other functions are used.
    elf_version(EV_CURRENT);
    // libelf reads the image in place and may write to it; it is ours.
    std::vector<char> image(bytes.begin(), bytes.end());
    // Declared after image so that it is destroyed before it: the handles point into that buffer.
    Opened file;
    file.elf = elf_memory(image.data(), image.size());
    GElf_Ehdr header;
    if (file.elf == nullptr || elf_kind(file.elf) != ELF_K_ELF || gelf_getehdr(file.elf, &header) == nullptr) {
        problem = "not an ELF file libelf reads";
        return false;
    }
    if (header.e_machine != EM_AVR || header.e_type != ET_EXEC) {
        problem = "not a program linked for the chip (an AVR executable ELF)";
        return false;
    }

    // The program: each loadable segment at its load address in the flash.
    std::size_t count = 0;
    if (elf_getphdrnum(file.elf, &count) != 0) count = 0;
    std::vector<GElf_Phdr> segments;
    std::uint64_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        GElf_Phdr segment;
        // The test is on the load address, not the run address: .data runs in RAM but loads from
        // flash, so its initial values are kept. Segments with no bytes in the file, such as .bss
        // alone, are passed over.
        if (gelf_getphdr(file.elf, static_cast<int>(i), &segment) == nullptr || segment.p_type != PT_LOAD || segment.p_filesz == 0 ||
            segment.p_paddr >= ramBase)
            continue;
        // Compared by subtraction, since offset plus size from a damaged file could wrap around
        // and look small.
        if (segment.p_offset > image.size() || segment.p_filesz > image.size() - segment.p_offset) {
            problem = "a segment reaches past the end of the file";
            return false;
        }
        segments.push_back(segment);
        end = std::max<std::uint64_t>(end, segment.p_paddr + segment.p_filesz);
    }
    if (end == 0) {
        problem = "no program in the flash (no loadable segment below 0x800000)";
        return false;
    }
    // Checked before the image is allocated, so the limit also bounds its size and the narrowing
    // to 32 bits. A program that exactly fills the flash passes.
    if (end > flashLimit) {
        problem = "the program reaches " + std::to_string(end) + " bytes, more than the chip's " + std::to_string(flashLimit) +
                  " bytes of flash";
        return false;
    }
    // Erased flash (0xFF) where no segment lies, as on the chip.
    programBytes = static_cast<std::uint32_t>(end);
    flash.assign(programBytes, 0xFF);
    // Segments at 0 to 0xFF and 0x120 to 0x13F give 0x140 program bytes, with 0x100 to 0x11F left
    // erased. Both ends of each copy were checked above.
    for (const GElf_Phdr& segment : segments)
        std::memcpy(flash.data() + segment.p_paddr, image.data() + segment.p_offset, static_cast<std::size_t>(segment.p_filesz));

    // The symbols: functions and data that have a size.
    for (Elf_Scn* section = elf_nextscn(file.elf, nullptr); section != nullptr; section = elf_nextscn(file.elf, section)) {
        GElf_Shdr table;
        if (gelf_getshdr(section, &table) == nullptr || table.sh_type != SHT_SYMTAB || table.sh_entsize == 0) continue;
        Elf_Data* data = elf_getdata(section, nullptr);
        if (data == nullptr) continue;
        const std::size_t count = table.sh_size / table.sh_entsize;
        for (std::size_t i = 0; i < count; ++i) {
            GElf_Sym entry;
            if (gelf_getsym(data, static_cast<int>(i), &entry) == nullptr) break;
            const int type = GELF_ST_TYPE(entry.st_info);
            // The reserved section indexes, absolute symbols among them, name no real section, so
            // the section lookup below could not serve them.
            if ((type != STT_FUNC && type != STT_OBJECT && type != STT_NOTYPE) || entry.st_size == 0 || entry.st_shndx == SHN_UNDEF ||
                entry.st_shndx >= SHN_LORESERVE || entry.st_value >= eepromBase)
                continue;
            const char* name = elf_strptr(file.elf, table.sh_link, entry.st_name);
            GElf_Shdr home;
            if (name == nullptr || *name == '\0' || gelf_getshdr(elf_getscn(file.elf, entry.st_shndx), &home) == nullptr) continue;
            GameSymbol symbol;
            symbol.name = readableName(name);
            // Code: a function, or a label of the startup code's that has
            // a size, in a section of instructions.
            symbol.function = type == STT_FUNC || (type == STT_NOTYPE && (home.sh_flags & SHF_EXECINSTR) != 0);
            symbol.global = GELF_ST_BIND(entry.st_info) != STB_LOCAL;
            // The cap keeps address + size within 32 bits where functionAt adds them.
            symbol.size = static_cast<std::uint32_t>(std::min<GElf_Xword>(entry.st_size, 0xFFFFFF));
            const bool inRam = entry.st_value >= ramBase;
            // A variable at 0x800100 in the ELF becomes data address 0x100.
            symbol.address = static_cast<std::uint32_t>(inRam ? entry.st_value - ramBase : entry.st_value);
            // Data with initial values takes the flash they are copied
            // from as well as their RAM; .bss and .noinit the RAM alone.
            if (inRam) {
                symbol.ramBytes = symbol.size;
                if (home.sh_type != SHT_NOBITS) symbol.flashBytes = symbol.size;
            } else {
                symbol.flashBytes = symbol.size;
            }
            symbols.push_back(symbol);
        }
    }
    // functionAt stops at the first data symbol or the first address past pc, so functions must
    // come first and in rising address order.
    std::sort(symbols.begin(), symbols.end(), [](const GameSymbol& a, const GameSymbol& b) {
        if (a.function != b.function) return a.function;
        if (a.address != b.address) return a.address < b.address;
        if (a.global != b.global) return a.global;
        return a.name < b.name;
    });

    // The line table of each compilation unit, where there is one.
    file.dwarf = dwarf_begin_elf(file.elf, DWARF_C_READ, nullptr);
    // A missing line table is no failure: the program and symbols stand, and lineOf finds nothing.
    if (file.dwarf != nullptr) {
        Dwarf_Off offset = 0, next = 0;
        std::size_t headerSize = 0;
        while (dwarf_nextcu(file.dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
            Dwarf_Die unit;
            Dwarf_Lines* rows = nullptr;
            std::size_t count = 0;
            // offset is where the unit's header starts; its first entry, which leads to the line
            // rows, lies headerSize further on.
            if (dwarf_offdie(file.dwarf, offset + headerSize, &unit) != nullptr && dwarf_getsrclines(&unit, &rows, &count) == 0) {
                for (std::size_t i = 0; i < count; ++i) {
                    Dwarf_Line* row = dwarf_onesrcline(rows, i);
                    Dwarf_Addr address = 0;
                    int line = 0;
                    bool end = false;
                    const char* source = row != nullptr ? dwarf_linesrc(row, nullptr, nullptr) : nullptr;
                    if (source == nullptr || dwarf_lineaddr(row, &address) != 0 || dwarf_lineno(row, &line) != 0 ||
                        dwarf_lineendsequence(row, &end) != 0 || address >= ramBase)
                        continue;
                    const std::string name = baseName(source);
                    // Each base name is stored once and rows hold its index, so files of the same
                    // name in different folders share one entry.
                    auto known = std::find(files_.begin(), files_.end(), name);
                    if (known == files_.end()) known = files_.insert(files_.end(), name);
                    lines_.push_back({static_cast<std::uint32_t>(address), line,
                                      static_cast<std::uint32_t>(known - files_.begin()), end});
                }
            }
            offset = next;
        }
    }
    // By address; at one address, a sequence's end before the row that
    // starts the next there, and of several rows the last.
    std::stable_sort(lines_.begin(), lines_.end(), [](const LineRow& a, const LineRow& b) {
        if (a.address != b.address) return a.address < b.address;
        return a.end && !b.end;
    });
    return true;
}

#endif

// The scan goes on after a match, so of overlapping symbols the one that starts latest wins. With
// a function at 0x100 of size 0x40 and a label at 0x120 of size 4, 0x122 gives the label and 0x130
// the function.
const GameSymbol* GameElf::functionAt(std::uint32_t pc) const
{
    const GameSymbol* found = nullptr;
    for (const GameSymbol& symbol : symbols) {
        if (!symbol.function || symbol.address > pc) break;
        if (pc < symbol.address + symbol.size) found = &symbol;
    }
    return found;
}

bool GameElf::lineOf(std::uint32_t pc, std::string& file, int& line) const
{
    // Finds the first row past pc, then steps back one: with rows at 0x100 and 0x104, pc 0x102
    // takes the row at 0x100. A pc below the first row has none.
    auto after = std::upper_bound(lines_.begin(), lines_.end(), pc, [](std::uint32_t at, const LineRow& row) { return at < row.address; });
    if (after == lines_.begin()) return false;
    const LineRow& row = *(after - 1);
    // pc lies in a gap after a sequence, where the preceding line no longer applies.
    if (row.end) return false;
    file = files_[row.file];
    line = row.line;
    return true;
}

std::string GameElf::placeOf(std::uint32_t pc) const
{
    const GameSymbol* function = functionAt(pc);
    std::string text;
    // Demangled C++ functions already carry their parameter list; plain C names get "()" added.
    if (function != nullptr) text = function->name.find('(') == std::string::npos ? function->name + "()" : function->name;
    std::string file;
    int line = 0;
    if (lineOf(pc, file, line)) {
        if (!text.empty()) text += " ";
        text += "at " + file + ":" + std::to_string(line);
    }
    return text;
}

std::string inPlace(const GameElf* elf, std::uint32_t pc)
{
    if (elf == nullptr) return "";
    const std::string place = elf->placeOf(pc);
    if (place.empty()) return "";
    // Text that starts with "at " has a line but no function, so "in" would read wrongly. A
    // function called at does not match, as its text starts "at(".
    return place.compare(0, 3, "at ") == 0 ? " " + place : " in " + place;
}
