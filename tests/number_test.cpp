#include "tests/fixtures.h"

namespace tests {
namespace {

using namespace std::string_literals;
using Number = Routines;

TEST_F(Number, WritesExactlyItsField) {
    const struct {
        int64_t value, base, negative, width, left_adjust, pad_char, upper_case;
        std::string field;
    } cases[] = {
        {42, 10, 1, 5, 0, ' ', 0, "  -42"},
        {42, 10, 1, 5, 0, '0', 0, "-0042"},
        {42, 10, 1, 5, 1, '0', 0, "-42  "},
        {42, 10, 0, 5, 0, '0', 0, "00042"},
        {42, 10, 0, 5, 1, 'x', 0, "42   "},
        {42, 10, 1, 6, 0, 'x', 0, "xxx-42"},
        {42, 10, 1, 6, 0, 0, 0, "\0\0\0-42"s},
        {42, 10, 1, 2, 0, '0', 0, "-42"},
        {42, 10, 1, 3, 0, '0', 0, "-42"},
        {42, 10, 1, 4, 0, '0', 0, "-042"},
        {42, 16, 0x100, 5, -1, '0', 0x100, "-2A  "},
        {0, 10, 0, 0, 0, ' ', 0, "0"},
        {0, 10, 1, 0, 0, ' ', 0, "-0"},
        {0x9AF, 16, 0, -4, 0, '0', 0, "9af"},
        {0xFFFFFFFF, 16, 0, 0, 0, ' ', 1, "FFFFFFFF"},
        {0xFFFFFFFF, 10, 0, 0, 0, ' ', 1, "4294967295"},
        {0xFFFFFFFF, 8, 0, 0, 0, ' ', 0, "37777777777"},
        {0xFFFFFFFF, 2, 1, 0, 0, ' ', 0, '-' + std::string(32, '1')},
        {1, 10, 0, 256, 0, ' ', 0, std::string(255, ' ') + '1'},
    };
    constexpr uint32_t buf = 0x80100001;
    for (const auto& c : cases) {
        const Bytes expected = bytes_of('#' + c.field + "####");
        board.place(buf - 1, Bytes(expected.size(), '#'));
        const Outcome outcome = call("lp_FormatNumber", {buf, c.value, c.base, c.negative, c.width,
                                                         c.left_adjust, c.pad_char, c.upper_case});
        EXPECT_EQ(outcome.registers[board::v0], c.field.size()) << c.field;
        EXPECT_EQ(board.read(buf - 1, expected.size()), expected) << c.field;
    }
}

}  // namespace
}  // namespace tests
