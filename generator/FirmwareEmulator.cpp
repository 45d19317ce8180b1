// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/FirmwareEmulator.h"
#include "panel/Frame.h"

#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace generator {

namespace {

// The ATmega8's data-space addresses of what the harness looks at.
constexpr avr_io_addr_t kPortB = 0x38;
constexpr avr_io_addr_t kDdrB = 0x37;
constexpr avr_io_addr_t kPortD = 0x32;
constexpr avr_io_addr_t kDdrD = 0x31;
constexpr avr_io_addr_t kUbrrL = 0x29;
constexpr avr_io_addr_t kUcsrB = 0x2A;
constexpr avr_io_addr_t kUcsrA = 0x2B;
// UBRRH and UCSRC share one address; bit 7 (URSEL) of a write says which is meant.
constexpr avr_io_addr_t kUbrrHUcsrC = 0x40;
constexpr std::uint8_t kUrsel = 0x80;
// UCSRC's value after reset: asynchronous, no parity, one stop bit, eight data bits.
constexpr std::uint8_t kUcsrCReset = 0x86;

constexpr std::uint8_t kPortBDacBits = 0x3F;
constexpr std::uint8_t kPortDDacBits = 0xC0;

// Emulated time must not follow the wall clock: a sleeping core only moves the cycle count on.
void noSleep(avr_t*, avr_cycle_count_t) {}

// simavr talks on stdout about what it loads; the emulator's users print their own lines.
void quietLogger(avr_t*, const int, const char*, va_list) {}

// simavr prints notes on stdout and complaints on stderr past its logger while it reads a file
// and makes a part; our users' output is theirs (what went wrong comes back as an error), so both
// point at /dev/null meanwhile.
class OutputMuted {
public:
    OutputMuted() {
        std::fflush(stdout);
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        for (int i = 0; i < 2; ++i) {
            m_saved[i] = ::dup(kFds[i]);
            if (m_saved[i] >= 0 && null >= 0)
                ::dup2(null, kFds[i]);
        }
        if (null >= 0)
            ::close(null);
    }
    ~OutputMuted() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int i = 0; i < 2; ++i)
            if (m_saved[i] >= 0) {
                ::dup2(m_saved[i], kFds[i]);
                ::close(m_saved[i]);
            }
    }
    OutputMuted(const OutputMuted&) = delete;
    OutputMuted& operator=(const OutputMuted&) = delete;

private:
    static constexpr int kFds[2] = {STDOUT_FILENO, STDERR_FILENO};
    int m_saved[2] = {-1, -1};
};

} // namespace

struct FirmwareEmulator::Impl {
    avr_t* avr = nullptr;
    avr_uart_t* uart = nullptr;
    avr_irq_t* uartInput = nullptr;
    elf_firmware_t elf{};
    std::uint8_t ucsrC = kUcsrCReset;
};

struct EmulatorHooks {
    static void portWrite(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param) {
        auto* e = static_cast<FirmwareEmulator*>(param);
        const bool b = addr == kPortB;
        (b ? e->m_portB : e->m_portD) = v;
        (b ? e->m_wroteB : e->m_wroteD) = true;
        e->m_dac = std::uint8_t((e->m_portB & kPortBDacBits) | (e->m_portD & kPortDDacBits));
        if (e->m_wroteB && e->m_wroteD) {
            e->m_wroteB = e->m_wroteD = false;
            ++e->m_sampleCount;
            e->m_lastSampleCycle = avr->cycle;
            if (e->m_keepSamples)
                e->m_samples.push_back({avr->cycle, e->m_dac});
        }
    }

    // simavr keeps UBRRH and UCSRC in one byte; the chip keeps two registers behind the address.
    static void sharedWrite(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param) {
        auto* impl = static_cast<FirmwareEmulator::Impl*>(param);
        if (v & kUrsel)
            impl->ucsrC = v;
        else
            avr_core_watch_write(avr, addr, v & 0x0F);
    }
};

FirmwareEmulator::FirmwareEmulator(const std::string& elfPath) : m_impl(std::make_unique<Impl>()) {
    // simavr's reader takes any path and crashes on some that are not files.
    struct stat st {};
    if (::stat(elfPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EmulatorError(elfPath + ": not a regular file");
    if (st.st_size > 4 * 1024 * 1024)
        throw EmulatorError(elfPath + ": too large for an ATmega8 firmware");
    int read = -1;
    {
        const OutputMuted muted;
        read = elf_read_firmware(elfPath.c_str(), &m_impl->elf);
    }
    if (read != 0 || !m_impl->elf.flash)
        throw EmulatorError(elfPath + ": not an AVR .elf");
    if (m_impl->elf.flashsize > 8192)
        throw EmulatorError(elfPath + ": larger than the ATmega8's 8192 bytes of flash");

    avr_global_logger_set(quietLogger);
    avr_t* avr = nullptr;
    {
        const OutputMuted muted;
        avr = avr_make_mcu_by_name("atmega8");
        if (avr)
            avr_init(avr);
    }
    if (!avr)
        throw EmulatorError("simavr has no ATmega8");
    m_impl->avr = avr;
    avr->log = LOG_NONE;
    avr->sleep = noSleep;
    // Only the flash image: the .elf's simulator notes (its part, clock, traces) are not the
    // generator's, which is an ATmega8 at 16 MHz whatever the file says.
    avr_loadcode(avr, m_impl->elf.flash, m_impl->elf.flashsize, m_impl->elf.flashbase);
    avr->codeend = m_impl->elf.flashsize + m_impl->elf.flashbase - m_impl->elf.datasize;
    avr->frequency = kClock;
    m_flashUsed = m_impl->elf.flashsize;

    // Polling the receive flag must not sleep, and nothing the firmware sends goes to stdout.
    std::uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    for (avr_io_t* io = avr->io_port; io; io = io->next)
        if (io->kind && std::strcmp(io->kind, "uart") == 0)
            m_impl->uart = reinterpret_cast<avr_uart_t*>(io);
    m_impl->uartInput = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    if (!m_impl->uart || !m_impl->uartInput)
        throw EmulatorError("simavr's ATmega8 has no USART");

    avr_register_io_write(avr, kPortB, EmulatorHooks::portWrite, this);
    avr_register_io_write(avr, kPortD, EmulatorHooks::portWrite, this);
    avr_register_io_write(avr, kUbrrHUcsrC, EmulatorHooks::sharedWrite, m_impl.get());
}

FirmwareEmulator::~FirmwareEmulator() {
    if (m_impl->avr) {
        avr_terminate(m_impl->avr);
        std::free(m_impl->avr);
    }
    std::free(m_impl->elf.flash);
    std::free(m_impl->elf.eeprom);
#if ELF_SYMBOLS
    for (std::uint32_t i = 0; i < m_impl->elf.symbolcount; ++i)
        std::free(m_impl->elf.symbol[i]);
    std::free(m_impl->elf.symbol);
#endif
}

std::uint64_t FirmwareEmulator::cycle() const {
    return m_impl->avr->cycle;
}

void FirmwareEmulator::runUntil(std::uint64_t target) {
    avr_t* avr = m_impl->avr;
    while (avr->cycle < target) {
        while (!m_line.empty() && m_line.front().cycle <= avr->cycle) {
            deliver(m_line.front().byte);
            m_line.pop_front();
        }
        const std::uint64_t stop = m_line.empty() ? target : std::min(target, m_line.front().cycle);
        while (avr->cycle < stop) {
            const int state = avr_run(avr);
            if (state == cpu_Done || state == cpu_Crashed)
                throw EmulatorError(state == cpu_Done ? "the firmware stopped the core"
                                                      : "the firmware crashed the core");
        }
    }
}

std::uint64_t FirmwareEmulator::send(std::uint8_t byte, std::uint64_t atCycle) {
    const std::uint64_t start = std::max(atCycle, m_lineFree);
    m_line.push_back({start, byte});
    m_lineFree = start + kByteCycles;
    return start;
}

std::uint64_t FirmwareEmulator::sendAll(const std::vector<std::uint8_t>& bytes,
                                        std::uint64_t atCycle) {
    for (std::uint8_t b : bytes)
        atCycle = send(b, atCycle) + kByteCycles;
    return atCycle;
}

void FirmwareEmulator::deliver(std::uint8_t byte) {
    // The receiver has the byte in the middle of its stop bit, counted in its own bit time:
    // simavr's own byte time counts a parity bit that 8N1 has not and reads UBRRH wrongly.
    const UsartSetup u = usart();
    const unsigned bits = 1 + unsigned(u.dataBits) + (u.parity ? 1 : 0) + unsigned(u.stopBits);
    m_impl->uart->cycles_per_byte = (2 * bits - 1) * u.cyclesPerBit() / 2;
    avr_raise_irq(m_impl->uartInput, byte);
    m_delivered.push_back({m_impl->avr->cycle, byte});
}

std::vector<DacSample> FirmwareEmulator::takeSamples() {
    std::vector<DacSample> out;
    out.swap(m_samples);
    return out;
}

std::uint8_t FirmwareEmulator::ddrB() const {
    return m_impl->avr->data[kDdrB];
}

std::uint8_t FirmwareEmulator::ddrD() const {
    return m_impl->avr->data[kDdrD];
}

UsartSetup FirmwareEmulator::usart() const {
    const std::uint8_t* d = m_impl->avr->data;
    const std::uint8_t c = m_impl->ucsrC;
    UsartSetup u;
    u.ubrr = unsigned(d[kUbrrL]) | (unsigned(d[kUbrrHUcsrC] & 0x0F) << 8);
    u.u2x = d[kUcsrA] & 0x02;
    u.rxen = d[kUcsrB] & 0x10;
    u.txen = d[kUcsrB] & 0x08;
    const int size = ((c >> 1) & 3) | ((d[kUcsrB] & 0x04) ? 4 : 0);
    u.dataBits = size == 7 ? 9 : size >= 4 ? 8 : size + 5;
    u.parity = (c >> 4) & 3;
    u.stopBits = (c & 0x08) ? 2 : 1;
    return u;
}

std::optional<std::uint16_t> FirmwareEmulator::flashSymbol(const std::string& name) const {
#if ELF_SYMBOLS
    for (std::uint32_t i = 0; i < m_impl->elf.symbolcount; ++i) {
        const avr_symbol_t* s = m_impl->elf.symbol[i];
        if (name == s->symbol && s->addr < 0x800000)
            return std::uint16_t(s->addr);
    }
#endif
    return std::nullopt;
}

std::uint8_t FirmwareEmulator::reg(int r) const {
    return m_impl->avr->data[r & 31];
}

std::uint32_t FirmwareEmulator::pc() const {
    return m_impl->avr->pc;
}

std::optional<NowPlaying> nowPlaying(const FirmwareEmulator& e) {
    // The loop is eight instructions of one word each.
    constexpr std::uint32_t kLoopBytes = 16;
    const auto loop = e.flashSymbol("dds_loop");
    const auto hold = e.flashSymbol("wave_hold");
    const auto tables = e.variable("wave_tables");
    if (!loop || !hold || !tables || e.pc() < *loop || e.pc() >= *loop + kLoopBytes)
        return std::nullopt;
    NowPlaying p;
    const std::uint8_t page = e.reg(31);
    p.word =
        std::uint32_t(e.reg(20)) | std::uint32_t(e.reg(21)) << 8 | std::uint32_t(e.reg(22)) << 16;
    if (page == *hold >> 8)
        return p;
    for (int w = 0; w < kestrune::kWaveCount; ++w) {
        const std::uint16_t at = std::uint16_t(*tables + 2 * w);
        const std::uint16_t table = std::uint16_t(e.ram(at) | e.ram(std::uint16_t(at + 1)) << 8);
        if (table >> 8 == page) {
            p.running = true;
            p.wave = w;
            p.freq = double(FirmwareEmulator::kClock) / FirmwareEmulator::kSampleCycles * p.word /
                     double(1 << 24);
            return p;
        }
    }
    return std::nullopt;
}

std::string describe(const NowPlaying& p) {
    if (!p.running)
        return "stopped";
    char line[96];
    std::snprintf(line, sizeof line, "running, %s, %.3f Hz, M = %u", kestrune::kWaveNames[p.wave],
                  p.freq, unsigned(p.word));
    return line;
}

std::optional<std::uint16_t> FirmwareEmulator::variable(const std::string& name) const {
#if ELF_SYMBOLS
    // The linker puts the data space at 0x800000.
    for (std::uint32_t i = 0; i < m_impl->elf.symbolcount; ++i) {
        const avr_symbol_t* s = m_impl->elf.symbol[i];
        if (name == s->symbol && (s->addr & 0xFF0000) == 0x800000)
            return std::uint16_t(s->addr & 0xFFFF);
    }
#endif
    return std::nullopt;
}

std::uint8_t FirmwareEmulator::ram(std::uint16_t address) const {
    return address <= m_impl->avr->ramend ? m_impl->avr->data[address] : 0;
}

} // namespace generator
