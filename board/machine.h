// One run of the board, and all that knows of the Unicorn emulator.
#pragma once

#include <unicorn/unicorn.h>

#include <memory>

#include "board/board.h"

namespace board {

// Drops the three segment bits, so the kseg0 and kseg1 views of a byte share one physical address.
constexpr uint32_t physical(uint32_t address) {
    return address & 0x1FFFFFFF;
}

// Big-endian: the bytes 12 34 56 78 give 0x12345678. The caller makes sure that all four lie
// inside `ram`.
inline uint32_t word_at(host::ByteView ram, uint32_t offset) {
    return ram[offset] << 24 | ram[offset + 1] << 16 | ram[offset + 2] << 8 | ram[offset + 3];
}

class Machine {
public:
    // Both arguments are kept by reference and must outlive the Machine.
    Machine(std::span<uint8_t> ram, const Run& run);
    Machine(const Machine&) = delete;  // The emulator's hooks hold our address.
    Machine& operator=(const Machine&) = delete;

    Outcome run();

private:
    template <auto handler>
    void add_hook(int type, uint64_t first = 1, uint64_t last = 0);  // By default, everywhere.

    void on_block(uint64_t address, uint32_t size);
    void on_instruction(uint64_t address, uint32_t size);
    void on_probe(uint64_t address, uint32_t size);
    void on_access(uc_mem_type type, uint64_t address, int size, int64_t value);
    // Returns false to leave the access failed, which ends the emulation.
    bool on_bad_access(uc_mem_type type, uint64_t address, int size, int64_t value);
    void on_exception(uint32_t number);
    uint64_t on_uart_load(uint64_t offset, unsigned size);
    void on_uart_store(uint64_t offset, unsigned size, uint64_t value);

    bool records(std::initializer_list<Event::Kind> kinds) const;
    void record(const Event& event);
    void end(Ending ending, uint32_t address);
    uint32_t instruction_at(uint32_t address) const;
    uint32_t read_register(uint32_t number) const;
    void write_register(uint32_t number, uint32_t value);
    Registers read_registers() const;
    uint32_t read_bad_address();

    std::span<uint8_t> ram_;
    const Run& run_;
    std::unique_ptr<uc_engine, decltype(&uc_close)> engine_{nullptr, uc_close};
    // A copy of the Run's readings, because loads use them up and the Run is const.
    std::deque<uint32_t> uart_status_;
    std::optional<std::pair<uint32_t, uint32_t>> pending_cp0_read_;  // target register and value
    // Once set, the ending, the counts and the events are final, even though the engine may
    // execute more code.
    bool ended_ = false;
    // Tells run() that BadVAddr holds the address to report.
    bool address_exception_ = false;
    Outcome outcome_;
};

}  // namespace board
