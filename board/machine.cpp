/*
 * Runs one program on Unicorn and gathers an Outcome through the emulator's hooks. The constructor
 * maps the RAM and the UART and adds the hooks that the Run calls for; run() then sets the
 * registers and starts the emulator. While the program executes, the hooks count instructions,
 * record events and look for a reason to end, which end() notes before it stops the emulator.
 * Afterwards run() reads the registers and, for an address exception, executes a tiny handler on
 * the same engine to learn the address.
 */
#include "board/machine.h"

#include <algorithm>
#include <utility>

#include "host/command.h"

namespace board {
namespace {

// Unicorn maps memory in multiples of 4 KiB.
constexpr uint32_t page_size = 0x1000;
constexpr uint32_t boot_rom = 0xBFC00000;

constexpr uint32_t uart_base = 0xB8020000;
constexpr uint32_t uart_transmit = 0x00;
constexpr uint32_t uart_line_status = 0x14;

// The emulator's numbers for the exceptions that leave an address in BadVAddr: address errors and
// TLB misses, on a load or a fetch and on a store.
constexpr std::array address_exceptions{12U, 13U, 26U, 27U};

// As much of an instruction's encoding as is needed to watch it go by.
struct Instruction {
    uint32_t word;

    uint32_t rs() const { return word >> 21 & 31; }
    uint32_t rt() const { return word >> 16 & 31; }
    // The select goes on top of the register number: register 16 with select 1 is 16 + 32 = 48,
    // the numbering that Run::cp0 and the cp0_write events use.
    uint32_t cp0_register() const { return (word >> 11 & 31) + 32 * (word & 7); }
    int32_t offset() const { return static_cast<int16_t>(word); }

    // The top eleven bits are opcode 0x10 and the rs field, which is 0 for mfc0 and 4 for mtc0.
    bool is_mfc0() const { return word >> 21 == 0x200; }
    bool is_mtc0() const { return word >> 21 == 0x204; }
    bool is_cache() const { return word >> 26 == 0x2F; }
    bool is_ehb() const { return word == 0x000000C0; }
    // Bits 6 to 10 hold the kind of sync and are masked out, so each kind counts.
    bool is_sync() const { return (word & ~0x7C0U) == 0x0000000F; }
    bool jumps_to_itself(uint32_t address) const {
        // Either a branch with offset -1, which counts from the delay slot and so leads back to
        // itself, or a `j` whose 26-bit field names its own address: at 0x80001000 that is
        // 0x08000400.
        return word == 0x1000FFFF || word == (0x08000000 | (address >> 2 & 0x03FFFFFF));
    }
};

void check(uc_err error) {
    if (error != UC_ERR_OK) {
        host::fail("the emulator failed: ", uc_strerror(error));
    }
}

// Unicorn's form of a callback, for a member function of Machine.
template <auto handler>
struct Callback;

// The parameter types come from the handler itself, and add_hook casts the function pointer, so
// the compiler cannot notice a handler whose signature differs from what Unicorn calls for that
// type of hook.
template <typename Result, typename... Values, Result (Machine::*handler)(Values...)>
struct Callback<handler> {
    static Result call(uc_engine* /*engine*/, Values... values, void* machine) {
        return (static_cast<Machine*>(machine)->*handler)(values...);
    }
};

}  // namespace

template <auto handler>
void Machine::add_hook(int type, uint64_t first, uint64_t last) {
    uc_hook hook = 0;
    check(uc_hook_add(engine_.get(), &hook, type, reinterpret_cast<void*>(Callback<handler>::call),
                      this, first, last));
}

Machine::Machine(std::span<uint8_t> ram, const Run& run)
    : ram_(ram), run_(run), uart_status_(run.uart_status) {
    uc_engine* engine = nullptr;
    check(
        uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &engine));
    engine_.reset(engine);
    // The model must be chosen before the mappings, because Unicorn accepts it only ahead of other
    // calls on the engine.
    check(uc_ctl_set_cpu_model(engine, UC_CPU_MIPS32_24KC));
    // The emulator works on the caller's bytes and not on a copy, which is how the RAM outlives
    // this Machine.
    check(uc_mem_map_ptr(engine, 0, ram.size(), UC_PROT_ALL, ram.data()));
    check(uc_mmio_map(engine, physical(uart_base), page_size,
                      Callback<&Machine::on_uart_load>::call, this,
                      Callback<&Machine::on_uart_store>::call, this));
    check(uc_ctl_exits_enable(engine));  // With none given, no address ends a run by itself.

    add_hook<&Machine::on_block>(UC_HOOK_BLOCK);
    add_hook<&Machine::on_bad_access>(UC_HOOK_MEM_INVALID);
    add_hook<&Machine::on_exception>(UC_HOOK_INTR);
    // The remaining hooks slow a run down, so each is there only when it is needed.
    if (records({Event::load, Event::store})) {
        add_hook<&Machine::on_access>(UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE);
    }
    // Preset coprocessor 0 values need this hook even when nothing is recorded, since
    // on_instruction puts them in place.
    if (records({Event::cp0_write, Event::ehb, Event::sync, Event::cache}) || !run.cp0.empty()) {
        add_hook<&Machine::on_instruction>(UC_HOOK_CODE);
    }
    for (const auto& [address, probe] : run.probes) {
        add_hook<&Machine::on_probe>(UC_HOOK_CODE, address, address);
    }
}

Outcome Machine::run() {
    // Register 0 is hard-wired to zero and is left out.
    for (uint32_t number = at; number <= ra; ++number) {
        write_register(number, run_.registers[number]);
    }
    // Stands as the address if an exception comes before the first block is seen.
    outcome_.address = run_.start;
    // Being equal to the firmware's sp marks that the program has not yet set its own.
    outcome_.lowest_sp = run_.registers[sp];

    // With no hook to end it, a run stops only on an error or to sleep in a `wait`.
    const uc_err error = uc_emu_start(engine_.get(), run_.start, 0, 0, 0);
    uint32_t pc = 0;
    uc_reg_read(engine_.get(), UC_MIPS_REG_PC, &pc);
    // A stop from a hook also gives UC_ERR_OK, but then end() has already been called and this
    // call leaves the outcome alone. Behind a `wait` at 0x80000100 the pc is 0x80000104, hence the
    // step back.
    if (error == UC_ERR_OK) {
        end(Ending::halted, pc - sizeof(uint32_t));
    } else {
        end(Ending::faulted, pc);
    }

    // Must come before read_bad_address, whose handler overwrites k0.
    outcome_.registers = read_registers();
    if (address_exception_) {
        outcome_.address = read_bad_address();
    }
    // Moves the console and the events out, so a Machine is good for one run.
    return std::move(outcome_);
}

void Machine::on_block(uint64_t address, uint32_t size) {
    // The handler in read_bad_address passes through here too, and must not add to the counts.
    if (ended_) {
        return;
    }
    const uint32_t stack = read_register(sp);
    const uint32_t firmware_stack = run_.registers[sp];
    // The first sp that differs from the firmware's is taken even if it is higher, and from then
    // on only lower ones. With a firmware sp of 0, 0x80400000 replaces the 0 and 0x803FFFC0 then
    // replaces that.
    if (stack != firmware_stack &&
        (stack < outcome_.lowest_sp || outcome_.lowest_sp == firmware_stack)) {
        outcome_.lowest_sp = stack;
    }

    // An absent kernel_entry equals no address. This test comes first, so a kernel that begins
    // with an endless loop still counts as entered.
    if (address == run_.kernel_entry && outcome_.instructions != 0) {
        end(Ending::kernel_entered, address);
    } else if (Instruction{instruction_at(address)}.jumps_to_itself(address)) {
        // Only the first instruction of a block is examined. That is enough, as jumping to itself
        // makes the instruction the start of a block.
        end(Ending::halted, address);
    } else if (outcome_.instructions >= run_.instruction_limit) {
        // Checked between blocks, so the count can pass the limit: with a limit of 100, 98 counted
        // and a block of 5, it ends at 103.
        end(Ending::limit_reached, address);
    } else {
        outcome_.address = address;
        // The block is counted whole before it runs; 20 bytes are 5 instructions.
        outcome_.instructions += size / sizeof(uint32_t);
    }
}

void Machine::on_instruction(uint64_t address, uint32_t /*size*/) {
    // Unicorn cannot preset coprocessor 0, so the result of a read is replaced once it is made.
    if (const auto read = std::exchange(pending_cp0_read_, std::nullopt)) {
        write_register(read->first, read->second);
    }

    const Instruction instruction{instruction_at(address)};
    if (instruction.is_mfc0() && run_.cp0.contains(instruction.cp0_register())) {
        // The hook runs ahead of the mfc0, which would overwrite a value written now. The next
        // instruction's call writes it, before that instruction can use the register.
        pending_cp0_read_ = {instruction.rt(), run_.cp0.at(instruction.cp0_register())};
    } else if (instruction.is_mtc0()) {
        record({Event::cp0_write, instruction.cp0_register(), read_register(instruction.rt())});
    } else if (instruction.is_cache()) {
        // The offset is signed: a base of 0x80001000 and an offset of -32 give 0x80000FE0.
        record({Event::cache, read_register(instruction.rs()) + instruction.offset(),
                instruction.rt()});
    } else if (instruction.is_ehb()) {
        record({Event::ehb});
    } else if (instruction.is_sync()) {
        record({Event::sync});
    }
}

void Machine::on_probe(uint64_t address, uint32_t /*size*/) {
    // Hooks are added just for the keys of this map, so at() finds its entry.
    run_.probes.at(address)(read_registers());
}

// For a load, Unicorn's value carries no meaning; only a store's does.
void Machine::on_access(uc_mem_type type, uint64_t address, int size, int64_t value) {
    record({.kind = type == UC_MEM_WRITE ? Event::store : Event::load,
            .address = static_cast<uint32_t>(address),
            .value = static_cast<uint32_t>(value),
            .width = static_cast<uint32_t>(size)});
}

bool Machine::on_bad_access(uc_mem_type /*type*/, uint64_t address, int /*size*/,
                            int64_t /*value*/) {
    end(Ending::faulted, address);
    // Refusing the access makes uc_emu_start return an error. The end() in run() then comes
    // second, so the address kept is the one accessed and not the pc.
    return false;
}

void Machine::on_exception(uint32_t number) {
    if (!ended_) {
        address_exception_ = std::ranges::count(address_exceptions, number) != 0;
        // An address exception gets its exact address from BadVAddr in run(); for others the start
        // of the current block has to do.
        outcome_.address_is_exact = address_exception_;
    }
    end(Ending::faulted, outcome_.address);
}

uint64_t Machine::on_uart_load(uint64_t offset, unsigned size) {
    uint32_t value = 0;
    // Readings are used up in order until one is left: {0x00, 0x60} gives 0x00 once and 0x60 from
    // then on. Other offsets, and an empty queue, read as 0.
    if (offset == uart_line_status && !uart_status_.empty()) {
        value = uart_status_.front();
        if (uart_status_.size() > 1) {
            uart_status_.pop_front();
        }
    }
    record({Event::uart_load, static_cast<uint32_t>(uart_base + offset), value, size});
    return value;
}

void Machine::on_uart_store(uint64_t offset, unsigned size, uint64_t value) {
    record({Event::uart_store, static_cast<uint32_t>(uart_base + offset),
            static_cast<uint32_t>(value), size});
    if (offset == uart_transmit) {
        // Only the low byte is kept, since uart_putc stores its character sign-extended to 32
        // bits.
        outcome_.console += static_cast<char>(value);
        if (run_.on_character) {
            run_.on_character(static_cast<char>(value));
        }
    }
}

bool Machine::records(std::initializer_list<Event::Kind> kinds) const {
    return std::ranges::find_first_of(run_.record, kinds) != run_.record.end();
}

void Machine::record(const Event& event) {
    // The kind is checked again because one hook can serve several: a run that records only stores
    // is called for loads as well.
    if (!ended_ && records({event.kind})) {
        outcome_.events.push_back(event);
    }
}

// The first reason to end is the one that counts.
void Machine::end(Ending ending, uint32_t address) {
    if (!std::exchange(ended_, true)) {
        outcome_.ending = ending;
        outcome_.address = address;
    }
    // Needed even when the run has already ended: it is what stops the handler of read_bad_address
    // at its `break`.
    uc_emu_stop(engine_.get());
}

uint32_t Machine::instruction_at(uint32_t address) const {
    const uint32_t offset = physical(address);
    // Outside the RAM this gives 0, a nop, which matches none of the instructions watched for.
    return offset + sizeof(uint32_t) <= ram_.size() ? word_at(ram_, offset) : 0;
}

uint32_t Machine::read_register(uint32_t number) const {
    uint32_t value = 0;
    uc_reg_read(engine_.get(), static_cast<int>(UC_MIPS_REG_0 + number), &value);
    return value;
}

void Machine::write_register(uint32_t number, uint32_t value) {
    uc_reg_write(engine_.get(), static_cast<int>(UC_MIPS_REG_0 + number), &value);
}

Registers Machine::read_registers() const {
    Registers registers{};
    for (uint32_t number = at; number <= ra; ++number) {
        registers[number] = read_register(number);
    }
    return registers;
}

// Only code on the processor can read BadVAddr, so this plays the firmware's exception handler.
uint32_t Machine::read_bad_address() {
    constexpr std::array<uint8_t, 8> handler{0x40, 0x1A, 0x40, 0x00,   // mfc0 k0, BadVAddr
                                             0x00, 0x00, 0x00, 0x0D};  // break
    // Mapped only now, so that the program itself finds no memory here during its run.
    check(uc_mem_map(engine_.get(), physical(boot_rom), page_size, UC_PROT_ALL));
    check(uc_mem_write(engine_.get(), physical(boot_rom), handler.data(), handler.size()));
    uc_emu_start(engine_.get(), boot_rom, 0, 0, 0);
    return read_register(k0);
}

}  // namespace board
