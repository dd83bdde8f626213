// A game's ELF, as avr-gcc links it: the program from its loadable
// segments (the flash image avr-objcopy would make of it), its symbols,
// and where present the DWARF line table, read with elfutils' libelf and
// libdw. What hexrun needs to name a program address for the game's
// developer: "in waitForFrame() at game.c:212".
//
// The flash is the segments whose load address lies below 0x800000 (the
// program and the initial values of .data); the RAM's symbols lie at
// 0x800000 up in the ELF and are given here as data-space addresses; the
// EEPROM's (0x810000 up) are left out. A stripped ELF gives the program
// alone, and names nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameSymbol {
    std::string name;       // as the program's source spells it (C++ names demangled)
    std::uint32_t address = 0;  // a byte address in the flash, or in the data space for the RAM's
    std::uint32_t size = 0;
    bool function = false;  // code; else data
    bool global = false;
    std::uint32_t flashBytes = 0, ramBytes = 0;  // what it takes of each, as avr-size counts
};

class GameElf {
public:
    // Whether the file's bytes are an ELF file (its magic number).
    static bool isElf(const std::string& bytes);
    // Whether this build reads ELF files (the Windows build reads .hex only).
    static bool supported();

    // Reads the game. False, with `problem` saying why, when it is not an
    // AVR executable, or its program does not fit `flashLimit` bytes.
    bool read(const std::string& bytes, std::uint32_t flashLimit, std::string& problem);

    std::vector<unsigned char> flash;   // from address 0
    std::uint32_t programBytes = 0;     // the flash the program takes (its last byte + 1)
    std::vector<GameSymbol> symbols;    // functions and data, by address (functions first)

    bool hasSymbols() const { return !symbols.empty(); }
    // The function that holds the flash's byte address `pc`; null when none.
    const GameSymbol* functionAt(std::uint32_t pc) const;
    // The source file (its name, without the folder) and line of `pc`;
    // false when the line table has none for it.
    bool lineOf(std::uint32_t pc, std::string& file, int& line) const;
    // "waitForFrame() at game.c:212", "waitForFrame()", or "" when nothing
    // is known of `pc`.
    std::string placeOf(std::uint32_t pc) const;

private:
    struct LineRow {
        std::uint32_t address;
        int line;
        std::uint32_t file;  // into files
        bool end;            // the end of a sequence: no line from here
    };
    std::vector<LineRow> lines_;
    std::vector<std::string> files_;
};

// " in waitForFrame() at game.c:212" for `pc` when `elf` names it, else "".
std::string inPlace(const GameElf* elf, std::uint32_t pc);
