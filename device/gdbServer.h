// A GDB server for the simulated device: avr-gdb (Debian's gdb-avr)
// attaches on the GDB remote protocol over TCP, on the loopback address
// only, and debugs the game as it runs:
//   target remote :PORT
// Breakpoints (software or hardware alike), watchpoints on the RAM (write,
// read, access), step, continue, the registers (r0-r31, SREG, SP, PC),
// memory of all spaces as avr-gdb addresses them (the flash from 0, the
// data space from 0x800000, the EEPROM from 0x810000), and Ctrl-C. It reads
// and writes the chip through the device's own interface
// (SimulatedDevice: registers, memories, breakpoints, watchpoints, a step).
//
// The run waits at its start for avr-gdb to attach, stopped before the
// first instruction. When avr-gdb leaves (detach, kill or quit), the run
// goes on without it to its end. One connection a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulatedDevice.h"

class GdbServer : public SimulatedDevice::Debugger {
public:
    GdbServer() = default;
    ~GdbServer() override;
    GdbServer(const GdbServer&) = delete;
    GdbServer& operator=(const GdbServer&) = delete;

    // Listens on 127.0.0.1:port. False, with `problem` saying why, when it
    // cannot.
    bool listen(int port, std::string& problem);
    // Waits for avr-gdb, attaches to `device` and serves it until it
    // continues the run (RunPlan::prepare).
    void attachTo(SimulatedDevice& device);
    // The run ended: told to avr-gdb (the game's exit, or the signal of a
    // crash), and the connection closed.
    void finish(bool crashed);

    void stopped(SimulatedDevice& device, const SimulatedDevice::Stop& why) override;
    bool stopAsked() override;

private:
    bool readPacket(std::string& packet);
    void sendPacket(const std::string& body);
    // Serves packets while the chip is stopped; returns when it is to run.
    void serve(SimulatedDevice& device, const SimulatedDevice::Stop& why);
    // The stop reply avr-gdb is given: the signal (SIGTRAP, SIGINT when
    // asked to stop, SIGSEGV for a crash), and a watchpoint's address.
    static std::string stopReplyFor(const SimulatedDevice::Stop& why);
    std::string answer(SimulatedDevice& device, const std::string& packet, bool& resume, std::string& stopReply);
    // avr-gdb left: what it set is taken away, and the run goes on alone.
    void leave();

    std::intptr_t listener_ = -1, peer_ = -1;
    SimulatedDevice* device_ = nullptr;
    // What avr-gdb set, taken away when it leaves.
    std::vector<std::uint32_t> breakpoints_;
    struct Watched {
        std::uint32_t address, length;
        SimulatedDevice::Watch kind;
    };
    std::vector<Watched> watchpoints_;
    std::string pending_;  // bytes read from avr-gdb not yet taken
};
