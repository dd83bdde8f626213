#include "gdbServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Where avr-gdb puts the data space and the EEPROM in its addresses.
constexpr std::uint32_t dataBase = 0x800000, eepromBase = 0x810000, spacesEnd = 0x820000;
// The largest packet taken, and the most bytes a memory read gives at once.
constexpr std::size_t packetLimit = 0x1000;
constexpr std::uint32_t readLimit = 0x400;

constexpr int sigint = 2, sigtrap = 5, sigsegv = 11;

#ifdef _WIN32
using SocketHandle = SOCKET;
void closeSocket(std::intptr_t s) { closesocket(static_cast<SOCKET>(s)); }
#else
using SocketHandle = int;
void closeSocket(std::intptr_t s) { ::close(static_cast<int>(s)); }
#endif

SocketHandle handle(std::intptr_t s) { return static_cast<SocketHandle>(s); }

const char hexDigits[] = "0123456789abcdef";

std::string hexOf(const std::uint8_t* bytes, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += hexDigits[bytes[i] >> 4];
        text += hexDigits[bytes[i] & 15];
    }
    return text;
}

// A value's bytes, least significant first, as avr-gdb gives registers.
std::string hexLittle(std::uint32_t value, int bytes)
{
    std::uint8_t b[4];
    for (int i = 0; i < bytes; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return hexOf(b, static_cast<std::size_t>(bytes));
}

int digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool bytesOf(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return true;
}

// A hexadecimal number from `at`, up to a character not a digit; false
// when there is none or it does not fit 32 bits.
bool numberAt(const std::string& text, std::size_t& at, std::uint32_t& value)
{
    value = 0;
    const std::size_t from = at;
    for (; at < text.size() && digit(text[at]) >= 0; ++at) {
        if (at - from >= 8) return false;
        value = value << 4 | static_cast<std::uint32_t>(digit(text[at]));
    }
    return at > from;
}

bool expect(const std::string& text, std::size_t& at, char c)
{
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// A register as avr-gdb numbers them: r0-r31, then SREG, SP and PC.
std::string registerHex(const SimulatedDevice::Registers& r, std::uint32_t n)
{
    if (n < 32) return hexLittle(r.r[n], 1);
    if (n == 32) return hexLittle(r.sreg, 1);
    if (n == 33) return hexLittle(r.sp, 2);
    if (n == 34) return hexLittle(r.pc, 4);
    return "";
}

std::uint32_t littleValue(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count && from + i < bytes.size(); ++i) value |= static_cast<std::uint32_t>(bytes[from + i]) << (8 * i);
    return value;
}

// A span of avr-gdb's addresses as one of the device's memories.
bool spaceOf(std::uint32_t address, SimulatedDevice::Space& space, std::uint32_t& offset)
{
    if (address < dataBase) {
        space = SimulatedDevice::Space::flash;
        offset = address;
    } else if (address < eepromBase) {
        space = SimulatedDevice::Space::data;
        offset = address - dataBase;
    } else if (address < spacesEnd) {
        space = SimulatedDevice::Space::eeprom;
        offset = address - eepromBase;
    } else {
        return false;
    }
    return true;
}

std::string signalReply(int signal)
{
    char text[8];
    std::snprintf(text, sizeof text, "T%02x", signal);
    return text;
}

}  // namespace

GdbServer::~GdbServer()
{
    if (peer_ >= 0) closeSocket(peer_);
    if (listener_ >= 0) closeSocket(listener_);
}

bool GdbServer::listen(int port, std::string& problem)
{
#ifdef _WIN32
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        problem = "the system's sockets cannot be used";
        return false;
    }
#endif
    const SocketHandle s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
#ifdef _WIN32
    if (s == INVALID_SOCKET) {
#else
    if (s < 0) {
#endif
        problem = "no socket to listen on";
        return false;
    }
    listener_ = static_cast<std::intptr_t>(s);
    const int yes = 1;
#ifndef _WIN32
    // A port a run before left in TIME_WAIT is taken again at once.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
    (void)yes;
#endif
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // this machine only
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 1) != 0) {
        problem = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (is it taken?)";
        closeSocket(listener_);
        listener_ = -1;
        return false;
    }
    return true;
}

void GdbServer::attachTo(SimulatedDevice& device)
{
    if (listener_ < 0) return;
    const SocketHandle s = accept(handle(listener_), nullptr, nullptr);
    closeSocket(listener_);  // one connection a run
    listener_ = -1;
#ifdef _WIN32
    if (s == INVALID_SOCKET) return;
#else
    if (s < 0) return;
#endif
    peer_ = static_cast<std::intptr_t>(s);
    const int yes = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
    device_ = &device;
    device.attach(this);
    serve(device, SimulatedDevice::Stop{});
}

void GdbServer::finish(bool crashed)
{
    if (peer_ < 0) return;
    sendPacket(crashed ? "X0b" : "W00");
    leave();
}

void GdbServer::leave()
{
    if (device_ != nullptr) {
        for (std::uint32_t pc : breakpoints_) device_->setBreakpoint(pc, false);
        for (const Watched& w : watchpoints_) device_->setWatchpoint(w.address, w.length, w.kind, false);
        device_->attach(nullptr);
    }
    breakpoints_.clear();
    watchpoints_.clear();
    if (peer_ >= 0) closeSocket(peer_);
    peer_ = -1;
}

bool GdbServer::stopAsked()
{
    if (peer_ < 0) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle(peer_), &readable);
    timeval now{0, 0};
    if (select(static_cast<int>(peer_) + 1, &readable, nullptr, nullptr, &now) <= 0) return false;
    char bytes[256];
    const auto got = recv(handle(peer_), bytes, sizeof bytes, 0);
    if (got <= 0) {
        leave();
        return false;
    }
    pending_.append(bytes, static_cast<std::size_t>(got));
    const std::size_t interrupt = pending_.find('\x03');
    if (interrupt == std::string::npos) return false;
    pending_.erase(0, interrupt + 1);
    return true;
}

bool GdbServer::readPacket(std::string& packet)
{
    for (;;) {
        // Acknowledgements and a stray interrupt are passed over; a packet
        // is $body#checksum.
        const std::size_t start = pending_.find('$');
        const std::size_t end = start == std::string::npos ? std::string::npos : pending_.find('#', start);
        if (end != std::string::npos && end + 2 < pending_.size()) {
            packet = pending_.substr(start + 1, end - start - 1);
            const int high = digit(pending_[end + 1]), low = digit(pending_[end + 2]);
            pending_.erase(0, end + 3);
            unsigned sum = 0;
            for (unsigned char c : packet) sum += c;
            const bool good = high >= 0 && low >= 0 && (sum & 0xFF) == static_cast<unsigned>(high << 4 | low);
            send(handle(peer_), good ? "+" : "-", 1, 0);
            if (good) return true;
            continue;
        }
        if (start == std::string::npos) pending_.clear();
        if (pending_.size() > packetLimit + 4) return false;  // no packet of ours is that long
        char bytes[1024];
        const auto got = recv(handle(peer_), bytes, sizeof bytes, 0);
        if (got <= 0) return false;
        pending_.append(bytes, static_cast<std::size_t>(got));
    }
}

void GdbServer::sendPacket(const std::string& body)
{
    if (peer_ < 0) return;
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    std::string framed = "$" + body + "#";
    framed += hexDigits[(sum >> 4) & 15];
    framed += hexDigits[sum & 15];
    std::size_t sent = 0;
    while (sent < framed.size()) {
        const auto n = send(handle(peer_), framed.data() + sent, static_cast<int>(framed.size() - sent), 0);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

void GdbServer::stopped(SimulatedDevice& device, const SimulatedDevice::Stop& why)
{
    if (peer_ < 0) return;
    sendPacket(stopReplyFor(why));
    serve(device, why);
}

std::string GdbServer::stopReplyFor(const SimulatedDevice::Stop& why)
{
    std::string reply;
    switch (why.kind) {
    case SimulatedDevice::Stop::asked:
        reply = signalReply(sigint);
        break;
    case SimulatedDevice::Stop::crashed:
        reply = signalReply(sigsegv);
        break;
    case SimulatedDevice::Stop::watchpoint: {
        const char* kind = why.watch == SimulatedDevice::Watch::write  ? "watch"
                           : why.watch == SimulatedDevice::Watch::read ? "rwatch"
                                                                       : "awatch";
        char text[48];
        std::snprintf(text, sizeof text, "T%02x%s:%x;", sigtrap, kind, dataBase + why.address);
        reply = text;
        break;
    }
    default:
        reply = signalReply(sigtrap);
    }
    return reply;
}

void GdbServer::serve(SimulatedDevice& device, const SimulatedDevice::Stop& why)
{
    std::string stopReply = stopReplyFor(why);
    std::string packet;
    while (peer_ >= 0) {
        if (!readPacket(packet)) {
            leave();
            return;
        }
        bool resume = false;
        const std::string reply = answer(device, packet, resume, stopReply);
        if (peer_ < 0) return;  // it left
        if (resume) return;
        sendPacket(reply);
    }
}

std::string GdbServer::answer(SimulatedDevice& device, const std::string& packet, bool& resume, std::string& stopReply)
{
    if (packet.empty()) return "";
    const char command = packet[0];
    std::size_t at = 1;
    std::uint32_t address = 0, length = 0;
    switch (command) {
    case '?':
        return stopReply;
    case 'q':
        if (packet.compare(0, 10, "qSupported") == 0) return "PacketSize=1000";
        if (packet == "qAttached") return "1";
        if (packet.compare(0, 7, "qSymbol") == 0) return "OK";
        return "";
    case 'H':
        return "OK";
    case 'g': {
        const SimulatedDevice::Registers r = device.registers();
        std::string text;
        for (std::uint32_t n = 0; n < 35; ++n) text += registerHex(r, n);
        return text;
    }
    case 'G': {
        std::vector<std::uint8_t> bytes;
        if (!bytesOf(packet.substr(1), bytes) || bytes.size() < 39) return "E01";
        SimulatedDevice::Registers r;
        std::memcpy(r.r, bytes.data(), 32);
        r.sreg = bytes[32];
        r.sp = static_cast<std::uint16_t>(littleValue(bytes, 33, 2));
        r.pc = littleValue(bytes, 35, 4);
        device.setRegisters(r);
        return "OK";
    }
    case 'p': {
        if (!numberAt(packet, at, address)) return "E01";
        const std::string text = registerHex(device.registers(), address);
        return text.empty() ? "E01" : text;
    }
    case 'P': {
        std::vector<std::uint8_t> bytes;
        if (!numberAt(packet, at, address) || !expect(packet, at, '=') || !bytesOf(packet.substr(at), bytes) || bytes.empty())
            return "E01";
        SimulatedDevice::Registers r = device.registers();
        const std::uint32_t value = littleValue(bytes, 0, 4);
        if (address < 32)
            r.r[address] = static_cast<std::uint8_t>(value);
        else if (address == 32)
            r.sreg = static_cast<std::uint8_t>(value);
        else if (address == 33)
            r.sp = static_cast<std::uint16_t>(value);
        else if (address == 34)
            r.pc = value;
        else
            return "E01";
        device.setRegisters(r);
        return "OK";
    }
    case 'm': {
        SimulatedDevice::Space space;
        std::uint32_t offset = 0;
        if (!numberAt(packet, at, address) || !expect(packet, at, ',') || !numberAt(packet, at, length) ||
            !spaceOf(address, space, offset))
            return "E01";
        // As much of the span as the memory holds: a read that runs past
        // its end gives what lies before it.
        std::vector<std::uint8_t> bytes;
        for (length = std::min(length, readLimit); length > 0; --length)
            if (device.readMemory(space, offset, length, bytes)) return hexOf(bytes.data(), bytes.size());
        return "E01";
    }
    case 'M': {
        SimulatedDevice::Space space;
        std::uint32_t offset = 0;
        std::vector<std::uint8_t> bytes;
        if (!numberAt(packet, at, address) || !expect(packet, at, ',') || !numberAt(packet, at, length) ||
            !expect(packet, at, ':') || !bytesOf(packet.substr(at), bytes) || bytes.size() != length ||
            !spaceOf(address, space, offset))
            return "E01";
        return device.writeMemory(space, offset, bytes) ? "OK" : "E01";
    }
    case 'c':
    case 's': {
        if (numberAt(packet, at, address)) {
            SimulatedDevice::Registers r = device.registers();
            r.pc = address;
            device.setRegisters(r);
        }
        if (command == 'c') {
            resume = true;
            return "";
        }
        stopReply = device.step() ? signalReply(sigtrap) : signalReply(sigsegv);
        return stopReply;
    }
    case 'Z':
    case 'z': {
        std::uint32_t type = 0;
        if (!numberAt(packet, at, type) || !expect(packet, at, ',') || !numberAt(packet, at, address) || !expect(packet, at, ',') ||
            !numberAt(packet, at, length))
            return "E01";
        const bool on = command == 'Z';
        if (type <= 1) {  // software and hardware breakpoints alike
            if (address >= dataBase || !device.setBreakpoint(address, on)) return "E01";
            auto& list = breakpoints_;
            list.erase(std::remove(list.begin(), list.end(), address), list.end());
            if (on) list.push_back(address);
            return "OK";
        }
        if (type > 4) return "";
        if (address < dataBase || address >= eepromBase) return "E01";  // the RAM's only
        const SimulatedDevice::Watch kind = type == 2   ? SimulatedDevice::Watch::write
                                            : type == 3 ? SimulatedDevice::Watch::read
                                                        : SimulatedDevice::Watch::access;
        if (!device.setWatchpoint(address - dataBase, length, kind, on)) return "E01";
        auto& list = watchpoints_;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Watched& w) { return w.address == address - dataBase && w.length == length && w.kind == kind; }),
                   list.end());
        if (on) list.push_back({address - dataBase, length, kind});
        return "OK";
    }
    case 'D':
        sendPacket("OK");
        leave();
        resume = true;
        return "";
    case 'k':
        leave();
        resume = true;
        return "";
    default:
        return "";
    }
}
