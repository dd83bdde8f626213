#include "functionProfile.h"

#include <algorithm>
#include <cstdio>

namespace {

bool isCall(std::uint16_t op)
{
    return (op & 0xFE0E) == 0x940E      // CALL
           || (op & 0xF000) == 0xD000   // RCALL
           || op == 0x9509 || op == 0x9519;  // ICALL, EICALL
}

const GameSymbol noFunction{"(no function)", 0, 0, true, false, 0, 0};

std::string shareOf(std::uint64_t part, std::uint64_t whole)
{
    char text[16];
    std::snprintf(text, sizeof text, "%5.1f%%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

}  // namespace

FunctionProfile::FunctionProfile(const GameElf& elf) : elf_(elf)
{
    for (const GameSymbol& symbol : elf.symbols)
        if (symbol.function) functions_.push_back(&symbol);
    functions_.push_back(&noFunction);
    const int none = static_cast<int>(functions_.size()) - 1;
    functionOfWord_.assign((std::max<std::uint32_t>(elf.programBytes, 2) + 1) / 2, none);
    for (int i = 0; i < none; ++i) {
        const GameSymbol& f = *functions_[static_cast<std::size_t>(i)];
        for (std::uint32_t at = f.address / 2; at < (f.address + f.size + 1) / 2 && at < functionOfWord_.size(); ++at)
            functionOfWord_[at] = i;
    }
    main_.resize(functions_.size());
    inInterrupt_.resize(functions_.size());
    counted_.assign(functions_.size(), ~0ull);
    frames_.push_back({0x10000, -1, false});  // the program from its reset
}

int FunctionProfile::functionAt(std::uint32_t pc) const
{
    const std::size_t word = pc / 2;
    return word < functionOfWord_.size() ? functionOfWord_[word] : static_cast<int>(functions_.size()) - 1;
}

void FunctionProfile::attachTo(SimulatedDevice& device)
{
    device.onStep = [this](const SimulatedDevice::Stepped& step) { stepped(step); };
}

void FunctionProfile::stepped(const SimulatedDevice::Stepped& step)
{
    ++steps_;
    // The stack pointer after the instruction, before an interrupt taken
    // after it pushed the PC.
    const std::uint32_t sp = step.sp + (step.interrupt ? 2u : 0u);
    bool interrupted = false;
    if (step.ran) {
        const int here = functionAt(step.pc);
        // An interrupt's frame is the function it first runs code of (its
        // vector is none); the program's own from reset is none.
        if (frames_.size() > 1 && frames_.back().function < 0 && here != static_cast<int>(functions_.size()) - 1)
            frames_.back().function = here;
        interrupted = std::any_of(frames_.begin(), frames_.end(), [](const Frame& f) { return f.interrupt; });
        std::vector<Totals>& totals = interrupted ? inInterrupt_ : main_;
        totals[static_cast<std::size_t>(here)].self += step.cycles;
        cycles_ += step.cycles;
        if (interrupted) interrupts_ += step.cycles;
        // With the callees: every function on the calls down to the
        // innermost interrupt (the code it interrupted is not charged).
        auto charge = [&](int f) {
            if (f < 0 || counted_[static_cast<std::size_t>(f)] == steps_) return;
            counted_[static_cast<std::size_t>(f)] = steps_;
            totals[static_cast<std::size_t>(f)].total += step.cycles;
        };
        charge(here);
        for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
            charge(frame->function);
            if (frame->interrupt) break;
        }
    }
    // Frames whose return address the stack no longer holds have ended
    // (a return's own cycles went to the function it returned from).
    while (frames_.size() > 1 && frames_.back().sp <= sp) frames_.pop_back();
    if (step.ran) {
        if (isCall(step.opcode)) {
            const int callee = functionAt(step.next);
            frames_.push_back({sp + 2, callee, false});
            ++(interrupted ? inInterrupt_ : main_)[static_cast<std::size_t>(callee)].calls;
        }
    }
    if (step.interrupt) {
        frames_.push_back({sp, -1, true});
        cycles_ += step.interruptCycles;
        interrupts_ += step.interruptCycles;
    }
}

std::vector<FunctionProfile::Row> FunctionProfile::rows() const
{
    std::vector<Row> rows;
    for (const bool interrupt : {false, true}) {
        const std::vector<Totals>& totals = interrupt ? inInterrupt_ : main_;
        std::vector<Row> part;
        for (std::size_t i = 0; i < functions_.size(); ++i) {
            if (totals[i].total == 0 && totals[i].self == 0) continue;
            Row row;
            row.name = functions_[i]->name;
            row.address = functions_[i]->address;
            row.self = totals[i].self;
            row.total = totals[i].total;
            row.calls = totals[i].calls;
            row.interrupt = interrupt;
            part.push_back(row);
        }
        std::stable_sort(part.begin(), part.end(), [](const Row& a, const Row& b) {
            if (a.self != b.self) return a.self > b.self;
            return a.total > b.total;
        });
        rows.insert(rows.end(), part.begin(), part.end());
    }
    return rows;
}

std::string FunctionProfile::text() const
{
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line,
                  "Functions by cycles awake: self (their own instructions) and total (with the functions they call),\n"
                  "as shares of the %llu cycles the chip ran; what interrupts ran is counted apart (%llu cycles, %s):\n",
                  static_cast<unsigned long long>(cycles_), static_cast<unsigned long long>(interrupts_),
                  shareOf(interrupts_, cycles_).c_str() + shareOf(interrupts_, cycles_).find_first_not_of(' '));
    text += line;
    text += "        self           total    calls  function\n";
    bool interrupts = false;
    for (const Row& row : rows()) {
        if (row.interrupt && !interrupts) {
            interrupts = true;
            text += "  in interrupts:\n";
        }
        std::string place;
        std::string file;
        int lineNumber = 0;
        if (row.name != noFunction.name && elf_.lineOf(row.address, file, lineNumber)) place = " (" + file + ":" + std::to_string(lineNumber) + ")";
        const std::string name = row.name.find('(') == std::string::npos && row.name != noFunction.name ? row.name + "()" : row.name;
        std::snprintf(line, sizeof line, "  %10llu %s %10llu %s %8llu  %s%s\n", static_cast<unsigned long long>(row.self),
                      shareOf(row.self, cycles_).c_str(), static_cast<unsigned long long>(row.total),
                      shareOf(row.total, cycles_).c_str(), static_cast<unsigned long long>(row.calls), name.c_str(), place.c_str());
        text += line;
    }
    return text;
}

std::string symbolSizesText(const GameElf& elf)
{
    std::vector<const GameSymbol*> sized;
    for (const GameSymbol& symbol : elf.symbols) sized.push_back(&symbol);
    std::stable_sort(sized.begin(), sized.end(), [](const GameSymbol* a, const GameSymbol* b) {
        const std::uint32_t sa = std::max(a->flashBytes, a->ramBytes), sb = std::max(b->flashBytes, b->ramBytes);
        if (sa != sb) return sa > sb;
        return a->name < b->name;
    });
    std::string text = "Flash and RAM by symbol, largest first (bytes; the type as avr-nm gives it):\n";
    text += "   flash    RAM  type  symbol\n";
    char line[256];
    for (const GameSymbol* symbol : sized) {
        char type = symbol->ramBytes == 0 ? 'T' : symbol->flashBytes > 0 ? 'D' : 'B';
        if (!symbol->global) type = static_cast<char>(type - 'A' + 'a');
        std::snprintf(line, sizeof line, "  %6u %6u  %c     %s\n", symbol->flashBytes, symbol->ramBytes, type, symbol->name.c_str());
        text += line;
    }
    return text;
}
