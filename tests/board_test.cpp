#include "tests/fixtures.h"

namespace tests {
namespace {

constexpr uint32_t nop = 0;

Outcome run_words(const std::vector<uint32_t>& program, std::vector<Event::Kind> record = {}) {
    board::Board board;
    board.place(0x80001000, big_endian(program));
    board::Run run{.start = 0x80001000, .kernel_entry = 0x80001000, .instruction_limit = 1000};
    run.registers[board::t0] = 0x80001000;
    run.registers[board::t1] = 0x90000000;
    run.registers[board::t2] = 0xB8020000;
    run.record = std::move(record);
    return board.run(run);
}

TEST(Board, TellsTheEndingsApart) {
    const struct {
        const char* name;
        std::vector<uint32_t> program;
        Ending ending;
        uint32_t address;
    } cases[] = {
        {"jr t0", {nop, 0x01000008, nop}, Ending::kernel_entered, 0x80001000},
        {"b .", {nop, 0x1000FFFF, nop}, Ending::halted, 0x80001004},
        {"j .", {nop, 0x08000401, nop}, Ending::halted, 0x80001004},
        {"wait", {nop, 0x42000020}, Ending::halted, 0x80001004},
        {"a longer loop", {nop, nop, 0x1000FFFE, nop}, Ending::limit_reached, 0x80001004},
        {"lw 16(t1), behind the RAM", {0x8D220010}, Ending::faulted, 0x90000010},
        {"jr t1", {0x01200008, nop}, Ending::faulted, 0x90000000},
        {"sw 1(t0), unaligned", {0xAD000001}, Ending::faulted, 0x80001001},
        {"the same in a delay slot", {0x1000FFFE, 0xAD000001}, Ending::faulted, 0x80001001},
        {"lw 16(zero) with ERL off", {0x40806000, nop, 0x8C020010}, Ending::faulted, 0x10},
        {"a reserved instruction", {0xFC000000}, Ending::faulted, 0x80001000},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run_words(c.program);
        EXPECT_EQ(outcome.ending, c.ending) << c.name;
        EXPECT_EQ(outcome.address, c.address) << c.name;
    }
}

TEST(Board, RecordsEventsInOrderAndCountsInstructions) {
    const Outcome outcome = run_words(
        {
            0x40895800,  // mtc0  t1, Compare
            0x000000C0,  // ehb
            0xBD15FFE0,  // cache 0x15, -32(t0)
            0x0000000F,  // sync
            0x8D420014,  // lw    v0, 0x14(t2)
            0xA1420000,  // sb    v0, 0(t2)
            0x01000008,  // jr    t0
            0xAD090100,  // sw    t1, 0x100(t0)
        },
        {Event::store, Event::uart_load, Event::uart_store, Event::cp0_write, Event::ehb,
         Event::sync, Event::cache});
    const std::vector<Event> expected{
        {Event::cp0_write, 11, 0x90000000},       {Event::ehb},
        {Event::cache, 0x80000FE0, 0x15},         {Event::sync},
        {Event::uart_load, 0xB8020014, 0x60, 4},  {Event::store, 0xB8020000, 0x60, 1},
        {Event::uart_store, 0xB8020000, 0x60, 1}, {Event::store, 0x80001100, 0x90000000, 4},
    };
    EXPECT_EQ(outcome.events, expected);
    EXPECT_EQ(outcome.instructions, 8);
}

TEST(BoardCommand, AnswersWhatItCannotBootWithOneLine) {
    const Bytes good = host::read_file(small_image().file("loader.elf"));
    const auto cut = [&](size_t size) { return Bytes(good.data(), good.data() + size); };
    const auto with = [&](size_t offset, uint8_t byte) {
        Bytes changed = good;
        changed[offset] = byte;
        return changed;
    };
    const struct {
        std::optional<Bytes> file;
        const char* message;
    } cases[] = {
        {std::nullopt, "No such file"},
        {Bytes{}, "not an ELF file"},
        {cut(40), "cut short"},
        {cut(0x1100), "cut short"},
        {cut(good.size() - 1), "cut short"},
        {with(5, 1), "not an executable for 32-bit big-endian MIPS"},
        {with(19, 20), "not an executable for 32-bit big-endian MIPS"},
        {with(55, 0), "no loadable segment"},
        {with(64, 0x90), "outside the board's 64 MiB of RAM"},
        {with(0x1000, 0xFC), "faulted at or behind 0x80060000"},
        {with(0x1000 + small_image()["payload_start"] - 0x81800000, 0xFF), "halted"},
    };
    for (const auto& c : cases) {
        const host::ScratchFolder folder("build");
        if (c.file) {
            host::write_file(folder / "image", *c.file);
        }
        const CommandResult result = run({"build/host/board", folder / "image"});
        EXPECT_FALSE(result.succeeded) << c.message;
        EXPECT_THAT(result.err, testing::HasSubstr(c.message));
        EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
    }
}

TEST(BoardCommand, SaysWhenItCannotFindTheKernelInRam) {
    const host::ScratchFolder folder("build");
    Bytes other = small_kernel();
    other[0x123] ^= 1;
    host::write_file(folder / "other", other);
    for (const auto& [kernel, message] :
         std::map<std::string, std::string>{{folder / "other", "first wrong byte is at 0x80060123"},
                                            {"/dev/null", "not a regular file"}}) {
        const CommandResult result =
            run({"build/host/board", "--expect", kernel, small_image().file("loader.elf")});
        EXPECT_FALSE(result.succeeded);
        EXPECT_THAT(result.err, testing::HasSubstr(message));
    }
}

}  // namespace
}  // namespace tests
