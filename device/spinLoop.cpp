#include "spinLoop.h"

#include <cstdio>

namespace {

// The registers games wait on, by data-space address.
struct Named {
    unsigned address;
    const char* name;
};
constexpr Named registerNames[] = {
    {0x35, "TIFR0"},  {0x36, "TIFR1"},  {0x38, "TIFR3"},  {0x39, "TIFR4"},  {0x3B, "PCIFR"},  {0x3C, "EIFR"},
    {0x3F, "EECR"},   {0x49, "PLLCSR"}, {0x4D, "SPSR"},   {0x50, "ACSR"},   {0x54, "MCUSR"},  {0x60, "WDTCSR"},
    {0x7A, "ADCSRA"}, {0xBC, "TWCR"},   {0xC7, "CLKSTA"}, {0xC8, "UCSR1A"}, {0xD8, "USBCON"}, {0xD9, "USBSTA"},
    {0xDA, "USBINT"}, {0xE0, "UDCON"},  {0xE1, "UDINT"},  {0xE8, "UEINTX"}, {0x26, "PINC"},   {0x29, "PIND"},
};
// The pins of the buttons: PINB, PINE, PINF.
constexpr unsigned buttonPins[] = {0x23, 0x2C, 0x2F};

// A read of the data space by one instruction; address -1 when it reads none.
struct Read {
    long address = -1;
    int bit = -1;  // the bit tested, where the instruction says
};

Read readOf(std::uint16_t op, std::uint16_t next, const std::uint8_t* r)
{
    Read read;
    auto pair = [r](int low) { return static_cast<long>(r[low] | (r[low + 1] << 8)); };
    if ((op & 0xF800) == 0xB000) {  // IN
        read.address = (((op >> 5) & 0x30) | (op & 0x0F)) + 0x20;
    } else if ((op & 0xFD00) == 0x9900) {  // SBIC, SBIS
        read.address = ((op >> 3) & 0x1F) + 0x20;
        read.bit = op & 7;
    } else if ((op & 0xFE0F) == 0x9000) {  // LDS
        read.address = next;
    } else if ((op & 0xFE0F) == 0x900C || (op & 0xFE0F) == 0x900D) {  // LD X, X+
        read.address = pair(26);
    } else if ((op & 0xFE0F) == 0x900E) {  // LD -X
        read.address = (pair(26) - 1) & 0xFFFF;
    } else if ((op & 0xFE0F) == 0x9009 || (op & 0xFE0F) == 0x9001) {  // LD Y+, Z+
        read.address = pair((op & 8) ? 28 : 30);
    } else if ((op & 0xFE0F) == 0x900A || (op & 0xFE0F) == 0x9002) {  // LD -Y, -Z
        read.address = (pair((op & 8) ? 28 : 30) - 1) & 0xFFFF;
    } else if ((op & 0xD200) == 0x8000) {  // LDD Y+q, Z+q (LD Y, LD Z at q = 0)
        const int q = ((op >> 8) & 0x20) | ((op >> 7) & 0x18) | (op & 7);
        read.address = (pair((op & 8) ? 28 : 30) + q) & 0xFFFF;
    }
    return read;
}

bool twoWords(std::uint16_t op)
{
    return (op & 0xFE0F) == 0x9000 || (op & 0xFE0F) == 0x9200 || (op & 0xFE0C) == 0x940C;  // LDS, STS, JMP/CALL
}

}  // namespace

std::string describeSpinLoop(const std::uint8_t* flash, std::uint32_t flashBytes, std::uint32_t first, std::uint32_t last,
                             const std::uint8_t* registers)
{
    auto word = [&](std::uint32_t at) {
        return at + 1 < flashBytes ? static_cast<std::uint16_t>(flash[at] | (flash[at + 1] << 8)) : std::uint16_t{0};
    };
    char text[96];
    Read polled;
    for (std::uint32_t at = first; at <= last && at + 1 < flashBytes; at += 2) {
        const std::uint16_t op = word(at);
        const Read read = readOf(op, word(at + 2), registers);
        if (read.address >= 0) {
            polled = read;
            // A bit tested by the instruction after a load: SBRC, SBRS.
            const std::uint16_t then = word(at + (twoWords(op) ? 4 : 2));
            if (polled.bit < 0 && (then & 0xFC08) == 0xFC00) polled.bit = then & 7;
            break;
        }
        if (twoWords(op)) at += 2;
    }
    // A loop that reads nothing waits for nothing: the end of a program
    // that stopped on purpose (as main's return does), or a delay.
    if (polled.address < 0) return "";
    for (unsigned pins : buttonPins)
        if (polled.address == static_cast<long>(pins)) return "";
    const char* name = nullptr;
    for (const Named& known : registerNames)
        if (polled.address == static_cast<long>(known.address)) name = known.name;
    char what[48];
    if (name != nullptr)
        std::snprintf(what, sizeof what, "%s (0x%02lX)", name, polled.address);
    else if (polled.address < 0x100)
        std::snprintf(what, sizeof what, "the I/O register at 0x%02lX", polled.address);
    else
        std::snprintf(what, sizeof what, "the RAM at 0x%04lX", polled.address);
    if (polled.bit >= 0)
        std::snprintf(text, sizeof text, "at 0x%04X, polling %s bit %d", static_cast<unsigned>(first), what, polled.bit);
    else
        std::snprintf(text, sizeof text, "at 0x%04X, polling %s", static_cast<unsigned>(first), what);
    return text;
}

long dataReadBy(std::uint16_t op, std::uint16_t next, const std::uint8_t* registers) { return readOf(op, next, registers).address; }
