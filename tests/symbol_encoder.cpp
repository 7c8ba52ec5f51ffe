#include "tests/symbol_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <random>

namespace tests {
namespace {

// By kind of symbol and state.
constexpr std::array<std::array<uint32_t, 12>, 4> next_state{{
    {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5},
    {7, 7, 7, 7, 7, 7, 7, 10, 10, 10, 10, 10},
    {8, 8, 8, 8, 8, 8, 8, 11, 11, 11, 11, 11},
    {9, 9, 9, 9, 9, 9, 9, 11, 11, 11, 11, 11},
}};

class Encoder {
public:
    Encoder(const lzma_props& props, size_t window)
        : props_(props), window_(window), probs_(1846 + (768 << (props.lc + props.lp)), 1024) {}

    void put(const Symbol& symbol) {
        const uint32_t pos_state = output_.size() % (1 << props_.pb);
        bit(16 * state_ + pos_state, symbol.kind != Symbol::literal);
        if (symbol.kind == Symbol::literal) {
            literal(symbol.value);
        } else {
            bit(192 + state_, symbol.kind != Symbol::match);
            symbol.kind == Symbol::match ? match(symbol, pos_state) : rep(symbol, pos_state);
            copy(symbol.length);
        }
        state_ = next_state.at(symbol.kind).at(state_);
    }

    Encoded finish() {
        stop();
        normalize();
        for (int i = 0; i < 4; ++i) {
            shift();
        }
        return {data_, *stopped_};
    }

private:
    void literal(uint32_t byte) {
        const uint32_t previous = output_.empty() ? 0 : output_.back();
        const uint32_t position = output_.size() % (1 << props_.lp);
        const uint32_t coder =
            1846 + 768 * ((position << props_.lc) + (previous >> (8 - props_.lc)));
        const bool matched = state_ >= 7 && reps_[0] < output_.size();
        const uint32_t match_byte = matched ? output_[output_.size() - 1 - reps_[0]] : 0;
        for (int i = 7; i >= 0; --i) {
            const bool agreed = matched && (byte ^ match_byte) >> (i + 1) == 0;
            const uint32_t part = agreed ? 0x100 * (1 + (match_byte >> i & 1)) : 0;
            bit(coder + part + ((0x100 | byte) >> (i + 1)), byte >> i & 1);
        }
        output_.push_back(byte);
    }

    void match(const Symbol& symbol, uint32_t pos_state) {
        const uint32_t dist = symbol.value;
        reps_ = {dist, reps_[0], reps_[1], reps_[2]};
        length(818, symbol.length - 2, pos_state);

        const uint32_t low_bits = dist < 4 ? 0 : std::bit_width(dist) - 2;
        const uint32_t slot = 2 * low_bits + (dist >> low_bits);
        tree(432 + 64 * std::min(symbol.length - 2, 3U), 6, slot);
        if (slot >= 14) {
            for (uint32_t i = low_bits - 1; i >= 4; --i) {
                direct_bit(dist >> i & 1);
            }
            reverse_tree(802, 4, dist);
        } else {
            reverse_tree(687 + (dist >> low_bits << low_bits) - slot, low_bits, dist);
        }
    }

    void rep(const Symbol& symbol, uint32_t pos_state) {
        const uint32_t which = symbol.value;
        for (uint32_t i = 0; i <= std::min(which, 2U); ++i) {
            bit(204 + 12 * i + state_, which > i);
        }
        if (which == 0) {
            bit(240 + 16 * state_ + pos_state, symbol.kind == Symbol::rep);
        }
        std::rotate(reps_.begin(), reps_.begin() + which, reps_.begin() + which + 1);
        if (symbol.kind == Symbol::rep) {
            length(1332, symbol.length - 2, pos_state);
        }
    }

    void copy(uint32_t length) {
        if (reps_[0] >= output_.size()) {
            return stop();
        }
        for (uint32_t i = 0; i < length; ++i) {
            output_.push_back(output_[output_.size() - 1 - reps_[0]]);
        }
    }

    void length(uint32_t coder, uint32_t len, uint32_t pos_state) {
        bit(coder, len >= 8);
        if (len < 8) {
            return tree(coder + 2 + 8 * pos_state, 3, len);
        }
        bit(coder + 1, len >= 16);
        len < 16 ? tree(coder + 130 + 8 * pos_state, 3, len - 8) : tree(coder + 258, 8, len - 16);
    }

    void tree(uint32_t first, int bits, uint32_t value) {
        for (int i = bits - 1; i >= 0; --i) {
            bit(first + ((1 << bits | value) >> (i + 1)), value >> i & 1);
        }
    }

    void reverse_tree(uint32_t first, uint32_t bits, uint32_t value) {
        for (uint32_t node = 1; bits > 0; --bits, value >>= 1) {
            bit(first + node, value & 1);
            node = 2 * node + (value & 1);
        }
    }

    void bit(uint32_t entry, bool one) {
        normalize();
        uint32_t& p = probs_.at(entry);
        const uint32_t bound = (range_ >> 11) * p;
        low_ += one ? bound : 0;
        range_ = one ? range_ - bound : bound;
        p = one ? p - (p >> 5) : p + ((2048 - p) >> 5);
    }

    void direct_bit(bool one) {
        normalize();
        range_ >>= 1;
        low_ += one ? range_ : 0;
    }

    void normalize() {
        if (range_ < 1 << 24) {
            range_ <<= 8;
            shift();
        }
        if (data_.size() + 4 > window_) {  // A decoder reads four bytes ahead of what is written.
            stop();
        }
    }

    void shift() {
        if (low_ >> 32) {
            for (auto byte = data_.rbegin(); ++*byte == 0; ++byte) {
            }
        }
        data_.push_back(low_ >> 24);
        low_ = static_cast<uint32_t>(low_ << 8);
    }

    void stop() {
        if (!stopped_) {
            stopped_ = {output_, probs_};
        }
    }

    lzma_props props_;
    size_t window_;
    std::vector<uint32_t> probs_;
    host::Bytes output_;
    std::optional<Progress> stopped_;
    uint32_t state_ = 0;
    std::array<uint32_t, 4> reps_{};
    host::Bytes data_{0};
    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFF;
};

}  // namespace

Encoded encode(const lzma_props& props, const Symbols& symbols, size_t window) {
    Encoder encoder(props, window);
    for (const Symbol& symbol : symbols) {
        encoder.put(symbol);
    }
    return encoder.finish();
}

Symbols random_symbols(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
    Symbols symbols;
    for (uint32_t written = 0; symbols.size() < count; written += symbols.back().length) {
        const uint32_t length = 2 + below(below(4) == 0 ? 272 : 18);
        switch (written == 0 ? 0 : below(8)) {
        case 1:
        case 2:
            symbols.push_back({Symbol::match, below(std::min(written, 2U << below(16))), length});
            break;
        case 3:
            symbols.push_back({Symbol::rep, below(4), length});
            break;
        case 4:
            symbols.push_back({Symbol::short_rep});
            break;
        default:  // Often nearly alike, so that matched literals agree for long.
            symbols.push_back({Symbol::literal, below(2) ? below(256) : 0xA4 + below(4)});
        }
    }
    return symbols;
}

}  // namespace tests
