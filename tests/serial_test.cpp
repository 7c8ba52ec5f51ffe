#include "tests/fixtures.h"

namespace tests {
namespace {

using namespace std::string_literals;
using Serial = Routines;

Event status(uint32_t reading) {
    return {Event::uart_load, 0xB8020014, reading, 4};
}

Event transmit(uint32_t word) {
    return {Event::uart_store, 0xB8020000, word, 4};
}

TEST_F(Serial, PutsTheseBytesOnTheWire) {
    constexpr int64_t unreadable = 0x90000000;
    const struct {
        Value buffer;
        int64_t length;
        std::string wire;
    } cases[] = {
        {unreadable, 0, ""},         {unreadable, -1, ""},
        {unreadable, INT32_MIN, ""}, {"\0"s, 1, ""},
        {"\0\0"s, 2, "\0\0"s},       {"a\0b"s, 3, "a\0b"s},
        {"\n\n", 2, "\n\r\n\r"},     {"a\nb\r\nc", 6, "a\n\rb\r\n\rc"},
        {"\x8A\r", 2, "\x8A\r"},     {"abcdef", 3, "abc"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = call("console_write", {unreadable, c.buffer, c.length});
        EXPECT_EQ(outcome.ending, returned) << c.length;
        EXPECT_EQ(outcome.console, c.wire);
    }
}

TEST_F(Serial, StoresSignExtendedWordsEachBetweenTwoWaits) {
    std::vector<Event> expected;
    for (const uint32_t word : {0xFFFFFF80U, 0xFFFFFFFFU, 0x7FU, 0x0AU, 0x0DU}) {
        expected.insert(expected.end(), {status(0x20), transmit(word), status(0x20)});
    }
    const Outcome outcome =
        call("console_write", {0, "\x80\xFF\x7F\n", 4},
             {.uart_status = {0x20}, .record = {Event::uart_load, Event::uart_store}});
    EXPECT_EQ(outcome.events, expected);
}

TEST_F(Serial, WaitsForASlowPortByOneBitThroughUncachedAddresses) {
    const Outcome outcome = call("uart_putc", {'A'},
                                 {.uart_status = {0x00, 0xDF, 0x01, 0x20, 0x00, 0x40, 0x60},
                                  .record = {Event::load, Event::store}});
    const Event poll{Event::load, 0xB8020014, 0, 4};
    const Event store{Event::store, 0xB8020000, 'A', 4};
    EXPECT_THAT(outcome.events,
                testing::ElementsAre(poll, poll, poll, poll, store, poll, poll, poll));
    EXPECT_EQ(outcome.ending, returned);
}

TEST_F(Serial, WaitsForEverOnADeadPort) {
    const Outcome outcome =
        call("uart_putc", {'A'}, {.instruction_limit = 100'000, .uart_status = {0xDF}});
    EXPECT_EQ(outcome.ending, Ending::limit_reached);
    EXPECT_EQ(outcome.console, "");
}

}  // namespace
}  // namespace tests
