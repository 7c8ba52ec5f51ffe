// The symbols of an LZMA stream: a literal is one new byte, a match repeats earlier output.

#include "lzma/decode.h"

#include "lzma/range_decoder.h"

namespace {

// ---- The state: what the last few symbols were. It chooses the counters for the next one. -------

constexpr bool follows_literal(uint32_t state) {
    return state < 7;
}

// Split where literal_decode branches anyway, so that the two share the test.
constexpr uint32_t state_after_literal(uint32_t state) {
    if (follows_literal(state)) {
        return state < 4 ? 0 : state - 3;
    }
    return state < 10 ? state - 3 : state - 6;
}

constexpr uint32_t state_after_new_match(uint32_t state) {
    return follows_literal(state) ? 7 : 10;
}

constexpr uint32_t state_after_rep_match(uint32_t state) {
    return follows_literal(state) ? 8 : 11;
}

constexpr uint32_t state_after_short_rep(uint32_t state) {
    return follows_literal(state) ? 9 : 11;
}

// The format numbers a literal's coder
//     ((out_pos & literal_pos_mask) << lc) + (prev_byte >> (8 - lc)).
// With out_pos and prev_byte side by side those bits are adjacent, so one mask cuts them out, and
// the shift is folded into the multiplication by the coder's size.
class literal_coders {
    static_assert(literal_coder_size % 0x100 == 0, "the shift must lose nothing of the size");

public:
    explicit literal_coders(const lzma_props& props)
        : mask_((0x100 << props.lp) - (0x100 >> props.lc)),  // lp bits from bit 8 up, lc below
          scale_(literal_coder_size * sizeof(prob) >> (8 - props.lc)) {}

    INLINE prob* choose(uint32_t out_pos, uint32_t prev_byte) const {
        return prob_at_byte(probs, ((out_pos << 8 | prev_byte) & mask_) * scale_) + Literal;
    }

private:
    uint32_t mask_;
    uint32_t scale_;
};

struct decoder {
    uint8_t* out_base;
    uint32_t unpacked_size;
    uint32_t pos_state_mask;
    literal_coders literals;

    range_decoder rc{};
    uint32_t state = 0;
    uint32_t out_pos = 0;
    uint32_t prev_byte = 0;

    // How far back the last four matches began, the latest first.
    uint32_t rep0 = 1;
    uint32_t rep1 = 1;
    uint32_t rep2 = 1;
    uint32_t rep3 = 1;
};

INLINE uint32_t pos_state(const decoder& d) {
    return d.out_pos & d.pos_state_mask;
}

INLINE checked decide(decoder& d, uint32_t group, uint32_t entry) {
    return rc_decode_bit(d.rc, prob_at_byte(probs, entry * sizeof(prob))[group]);
}

INLINE checked decide_by_state(decoder& d, uint32_t group) {
    return decide(d, group, d.state);
}

INLINE checked decide_by_state_and_position(decoder& d, uint32_t group) {
    return decide(d, group, d.state * max_pos_states + pos_state(d));
}

// ---- Literals -----------------------------------------------------------------------------------

// Behind a match, a literal tends to resemble the byte with which the match would have gone on. For
// as long as the two agree, each bit of that `match_byte` chooses a tree of its own.
INLINE checked matched_bits_decode(range_decoder& rc, prob* coder, uint32_t match_byte,
                                   tree_node& node) {
    uint32_t match_bits = match_byte << 24;  // The sign is the cheapest bit to test.
    do {
        if (match_bits >> 31) {
            if (!TRY(rc_descend(rc, coder + literal_match_1, node))) {
                break;
            }
        } else if (TRY(rc_descend(rc, coder + literal_match_0, node))) {
            break;
        }
        match_bits <<= 1;
    } while (!is_leaf(node, literal_bits));
    return done;
}

INLINE checked literal_decode(decoder& d) {
    prob* coder = d.literals.choose(d.out_pos, d.prev_byte);
    tree_node node;
    const bool matched = !follows_literal(d.state);
    d.state = state_after_literal(d.state);
    if (matched) {
        TRY(matched_bits_decode(d.rc, coder, d.out_base[d.out_pos - d.rep0], node));
    }
    d.prev_byte = TRY(rc_decode_tree(d.rc, coder, literal_bits, node));
    d.out_base[d.out_pos++] = d.prev_byte;
    return done;
}

// ---- Matches ------------------------------------------------------------------------------------

constexpr uint32_t min_match_length = 2;

// A match's length less min_match_length: 0 to 7 low, 8 to 15 mid, 16 to 271 high.
INLINE checked len_decode(range_decoder& rc, prob* coder, uint32_t pos_state) {
    if (!TRY(rc_decode_bit(rc, coder[choice]))) {
        prob* tree = coder + (pos_state << len_low_bits) + len_low;
        return rc_decode_tree<len_low_bits>(rc, tree, len_low_bits);
    }
    // The two rarer trees share one copy of the code.
    prob* tree = coder + (pos_state << len_mid_bits) + len_mid;
    uint32_t num_bits = len_mid_bits;
    uint32_t first = 1 << len_low_bits;
    if (TRY(rc_decode_bit(rc, coder[choice2]))) {
        tree = coder + len_high;
        num_bits = len_high_bits;
        first += 1 << len_mid_bits;
    }
    return {first + TRY(rc_decode_tree(rc, tree, num_bits))};
}

// A new match's distance less 1. The slot gives its two highest bits, and how many lie below them.
INLINE checked dist_decode(range_decoder& rc, uint32_t len) {
    const uint32_t len_to_pos_state = len < len_to_pos_states ? len : len_to_pos_states - 1;
    prob* slot_tree = probs + PosSlot + (len_to_pos_state << pos_slot_bits);
    const uint32_t pos_slot = TRY(rc_decode_tree<2>(rc, slot_tree, pos_slot_bits));
    if (pos_slot < first_middle_slot) {
        return {pos_slot};
    }

    uint32_t num_bits = pos_slot / 2 - 1;
    uint32_t dist = (2 | (pos_slot & 1)) << num_bits;
    prob* tree = probs + Align;
    if (pos_slot < first_far_slot) {
        // These trees are packed: the unused entry 0 of each is the last node of the one before.
        tree = probs + (SpecPos + dist - pos_slot - 1);
    } else {
        dist += TRY(rc_decode_direct(rc, num_bits - align_bits)) << align_bits;
        num_bits = align_bits;
    }
    return rc_decode_reverse_tree(rc, tree, num_bits, dist);
}

// Makes rep1, rep2 or rep3 the latest distance.
INLINE checked older_rep_decode(decoder& d) {
    uint32_t chosen = d.rep1;
    if (TRY(decide_by_state(d, IsRepG1))) {
        chosen = d.rep2;
        if (TRY(decide_by_state(d, IsRepG2))) {
            chosen = d.rep3;
            d.rep3 = d.rep2;
        }
        d.rep2 = d.rep1;
    }
    d.rep1 = d.rep0;
    d.rep0 = chosen;
    return done;
}

// Leaves the match's distance in rep0 and returns its length. A rep match takes up one of the last
// four distances again, and a short rep is a single byte from the latest.
INLINE checked match_decode(decoder& d) {
    const bool is_rep = TRY(decide_by_state(d, IsRep));
    if (is_rep) {
        if (TRY(decide_by_state(d, IsRepG0))) {
            TRY(older_rep_decode(d));
        } else if (!TRY(decide_by_state_and_position(d, IsRep0Long))) {
            d.state = state_after_short_rep(d.state);
            return {1};
        }
    }

    prob* len_coder = probs + (is_rep ? RepLenCoder : LenCoder);
    const uint32_t len = TRY(len_decode(d.rc, len_coder, pos_state(d)));
    if (is_rep) {
        d.state = state_after_rep_match(d.state);
    } else {
        d.state = state_after_new_match(d.state);
        d.rep3 = d.rep2;
        d.rep2 = d.rep1;
        d.rep1 = d.rep0;
        d.rep0 = TRY(dist_decode(d.rc, len)) + 1;
    }
    return {len + min_match_length};
}

// Byte by byte, because a match may run on into the bytes that it has just written.
INLINE checked match_copy(decoder& d, uint32_t length) {
    if (d.out_pos < d.rep0) [[unlikely]] {
        return data_error;
    }
    const uint32_t room = d.unpacked_size - d.out_pos;
    uint8_t* to = d.out_base + d.out_pos;
    const uint8_t* from = to - d.rep0;
    d.out_pos += length < room ? length : room;
    const uint8_t* end = d.out_base + d.out_pos;
    // Unrolled, a byte costs little more than its load and its store.
#pragma GCC unroll 4
    do {
        d.prev_byte = *from++;
        *to++ = d.prev_byte;
    } while (to != end);
    return done;
}

// ---- The stream ---------------------------------------------------------------------------------

// The end marker is a new match with the greatest distance, which wraps round to this.
constexpr uint32_t end_marker = 0;

INLINE checked symbols_decode(decoder& d) {
    while (d.out_pos != d.unpacked_size) {
        if (!TRY(decide_by_state_and_position(d, IsMatch))) {
            TRY(literal_decode(d));
            continue;
        }
        const uint32_t length = TRY(match_decode(d));
        if (d.rep0 == end_marker) [[unlikely]] {
            break;
        }
        TRY(match_copy(d, length));
    }
    return rc_finish(d.rc);
}

INLINE void probs_init(lzma_decoder_state& lzma_state) {
    lzma_state.probs = probs;
    const uint32_t count = probs_count(lzma_state.props.lc, lzma_state.props.lp);
    for (uint32_t i = 0; i < count; ++i) {
        probs[i] = prob_init;
    }
}

}  // namespace

lzma_result lzma_decode(const uint8_t* input, uint32_t input_length, lzma_decoder_state& lzma_state,
                        uint8_t* out_base, uint32_t unpacked_size) {
    decoder d{.out_base = out_base,
              .unpacked_size = unpacked_size,
              .pos_state_mask = (1U << lzma_state.props.pb) - 1,
              .literals = literal_coders(lzma_state.props)};
    probs_init(lzma_state);
    if (rc_init(d.rc, input, input + input_length).failed || symbols_decode(d).failed) {
        return lzma_data_error;
    }
    return lzma_ok;
}
