#include "tests/fixtures.h"

namespace tests {
namespace {

using namespace std::string_literals;

class Print : public Routines {
protected:
    struct Case {
        std::string format;
        std::vector<Value> values;
        std::string wire;
    };

    void expect(Ending ending, const std::vector<Case>& cases) {
        for (Case c : cases) {
            c.values.insert(c.values.begin(), c.format);
            const Outcome outcome = call("console_printf", c.values);
            EXPECT_EQ(outcome.console, c.wire) << c.format;
            EXPECT_EQ(outcome.ending, ending) << c.format;
        }
    }
};

TEST_F(Print, ConvertsNumbersCharactersAndStrings) {
    expect(
        returned,
        {
            {"[%5d][%-5d][%05d][%-05d]", {-42, -42, -42, -42}, "[  -42][-42  ][-0042][-42  ]"},
            {"[%08x][%X][%lx][%l2d]", {0x80060000, 171, 255, -12345}, "[80060000][AB][ff][-12345]"},
            {"[%b][%o][%O][%u][%U][%D]",
             {5, 8, 9, -1, -2, INT32_MIN},
             "[101][10][11][4294967295][4294967294][-2147483648]"},
            {"[%d][%o][%b]", {0, -1, INT32_MIN}, "[0][37777777777][1" + std::string(31, '0') + ']'},
            {"[%c][%3c][%-3c][%03c]", {0x141, 'b', 'c', 'd'}, "[A][  b][c  ][  d]"},
            {"[%c][%3c][%-3c]", {0, 0, 0}, "[][  \0][\0  ]"s},
            {"[%6s][%-6s][%06s][%2s][%.2s]",
             {"abc", "abc", "abc", "abc", "abc"},
             "[   abc][abc   ][   abc][abc][abc]"},
            {"[%3s][%s][%ls]", {"", "", "%d\n"}, "[   ][][%d\n\r]"},
        });
}

TEST_F(Print, ReadsADirectiveStrictlyInOrder) {
    expect(returned,
           {
               {"[%l-5d][%5.3d][%005d][%-005d]", {7, 7, 7, 7}, "[7    ][    7][00007][7    ]"},
               {"[%-ld][%lld][%0-5d][%--5d][%5-d][%5..3d]%d", {7}, "[ld][ld][-5d][-5d][-d][.3d]7"},
               {"[%-][%l][%.][%5%]", {}, "[][][][%]"},
               {"end%", {}, "end"},
               {"end%l-05.", {}, "end"},
               {"[%4294967298d]", {7}, "[ 7]"},
               {"[%2147483648d][%2147483648s][%2147483648c][%-4294967295c]",
                {1, "abc", 'x', 'y'},
                "[1][abc][x][y]"},
           });
}

TEST_F(Print, SendsEveryOtherConversionAsItselfAndTakesNoValue) {
    Case all{.format = "", .values = {7}, .wire = ""};
    for (int c = 1; c < 256; ++c) {
        if ("bcdDoOsuUxX0123456789\n"s.find(static_cast<char>(c)) == std::string::npos) {
            all.format += "%5."s + static_cast<char>(c);
            all.wire += static_cast<char>(c);
        }
    }
    expect(returned, {{all.format + "%d", all.values, all.wire + '7'}});
}

TEST_F(Print, SendsAPieceOf256Bytes) {
    const std::string text(256, 't');
    const std::string pad(255, ' ');
    expect(returned, {
                         {text + "%s" + text, {text}, text + text + text},
                         {"%256d%-256c%256s", {1, 'c', "s"}, pad + "1c" + pad + pad + 's'},
                     });
}

TEST_F(Print, StopsTheSystemAtAPieceOf257Bytes) {
    const std::string text(257, 't');
    const std::string fatal = "fatal error in lp_Print!";
    expect(Ending::halted, {
                               {"ab%d" + text, {1}, "ab1" + fatal},
                               {"[%257d]", {1}, '[' + fatal},
                               {"[%-0257x]", {1}, '[' + fatal},
                               {"[%2147483647c]", {'c'}, '[' + fatal},
                               {"[%257c]", {'c'}, '[' + fatal},
                               {"[%257s]", {"s"}, '[' + fatal},
                               {"[%s]", {text}, '[' + fatal},
                           });
}

TEST_F(Print, WritesEachPieceInOneCallAndThenTheEndCall) {
    std::vector<std::string> pieces;
    const auto note_piece = [&](const board::Registers& registers) {
        EXPECT_EQ(registers[board::a0], 0);
        const Bytes piece = board.read(registers[board::a1], registers[board::a2]);
        pieces.emplace_back(piece.begin(), piece.end());
    };
    call("console_printf", {"%3d%%ab%", 7},
         {.probes = {{small_image()["console_write"], note_piece}}});
    EXPECT_THAT(pieces, testing::ElementsAre("", "  7", "", "%", "ab", "", "\0"s));
}

}  // namespace
}  // namespace tests
