#include "tests/fixtures.h"

namespace tests {
namespace {

constexpr uint32_t link_address = 0x81800000;

Outcome run_startup(board::Board& board, uint32_t start, uint32_t status, uint32_t config) {
    board.place(start, small_image().raw());
    return board.run({.start = start,
                      .registers = firmware_registers(),
                      .kernel_entry = small_image()["loader_run"],
                      .instruction_limit = 1'000'000,
                      .cp0 = {{12, status}, {16, config}},
                      .record = {Event::load, Event::store, Event::cp0_write, Event::ehb,
                                 Event::sync, Event::cache}});
}

std::vector<Event> processor_set_up(uint32_t status, uint32_t config) {
    return {{Event::cp0_write, 18, 0},
            {Event::cp0_write, 19, 0},
            {Event::cp0_write, 13, 0},
            {Event::cp0_write, 12, status},
            {Event::ehb},
            {Event::cp0_write, 16, config},
            {Event::cp0_write, 9, 0},
            {Event::cp0_write, 11, 0},
            {Event::ehb}};
}

TEST(Startup, DoesJustThisInJustThisOrderFromAnyPlace) {
    const uint32_t length = (small_image().raw().size() + 31) / 32 * 32;
    const uint32_t vars_start = link_address + length;
    for (const uint32_t start : {0x80060000U, 0xA0060000U, 0x80400004U, link_address - length,
                                 link_address, vars_start + 32}) {
        SCOPED_TRACE(testing::Message() << std::hex << start);
        board::Board board;
        const Outcome outcome = run_startup(board, start, 0x00400004, 0x80208482);
        ASSERT_EQ(outcome.ending, Ending::kernel_entered);

        std::vector<Event> events = processor_set_up(0x10400000, 0x80208483);
        std::vector<board::Register> scratch{board::t0, board::t1};
        if (start != link_address) {
            for (uint32_t offset = 0; offset < length; offset += 4) {
                const uint32_t word = board.read_word(start + offset);
                events.push_back({Event::load, start + offset, 0, 4});
                events.push_back({Event::store, link_address + offset, word, 4});
            }
            for (uint32_t line = link_address; line < vars_start; line += 32) {
                events.push_back({Event::cache, line, 0x15});
                events.push_back({Event::cache, line, 0x10});
            }
            events.push_back({Event::sync});
            scratch.insert(scratch.end(), {board::at, board::t2, board::t3});
        }
        for (uint32_t offset = 0; offset < 32; offset += 4) {
            events.push_back({Event::store, vars_start + offset, 0, 4});
        }
        EXPECT_EQ(outcome.events, events);
        EXPECT_EQ(board.read(link_address, small_image().raw().size()), small_image().raw());

        board::Registers registers = firmware_registers();
        registers[board::ra] = start + 0x5C;
        registers[board::sp] = vars_start + 32 + 8192 - 16;
        for (const board::Register free : scratch) {
            registers[free] = outcome.registers[free];
        }
        EXPECT_EQ(outcome.registers, registers);
    }
}

TEST(Startup, KeepsTheOtherBitsOfStatusAndConfig) {
    for (const auto& [before, status, config] :
         {std::array{0xFFFFFFFFU, 0xFFFFFFE0U, 0xFFFFFFFBU}, std::array{0U, 0x10000000U, 3U}}) {
        board::Board board;
        Outcome outcome = run_startup(board, link_address, before, before);
        outcome.events.resize(9);
        EXPECT_EQ(outcome.events, processor_set_up(status, config));
    }
}

}  // namespace
}  // namespace tests
