// The probability model: where each adaptive counter lies in the workspace.
#pragma once

#include <stdint.h>

// The probability that the next bit is 0, in units of 1 / prob_total.
using prob = uint32_t;

inline constexpr uint32_t prob_bits = 11;
inline constexpr prob prob_total = 1 << prob_bits;
inline constexpr prob prob_init = prob_total / 2;
inline constexpr uint32_t prob_move_bits = 5;

// The workspace, probs_count(lc, lp) entries long. The link layout gives it its address.
extern "C" prob probs[];

inline constexpr uint32_t state_count = 12;
inline constexpr uint32_t max_pos_states = 16;

// A length coder: two choices among a low and a mid tree for each pos_state, and one high tree.
// As everywhere, a tree of n bits has its nodes at entries 1 to 2^n - 1, and leaves entry 0 unused.
inline constexpr uint32_t len_low_bits = 3;
inline constexpr uint32_t len_mid_bits = 3;
inline constexpr uint32_t len_high_bits = 8;

inline constexpr uint32_t choice = 0;
inline constexpr uint32_t choice2 = choice + 1;
inline constexpr uint32_t len_low = choice2 + 1;
inline constexpr uint32_t len_mid = len_low + (max_pos_states << len_low_bits);
inline constexpr uint32_t len_high = len_mid + (max_pos_states << len_mid_bits);
inline constexpr uint32_t len_coder_size = len_high + (1 << len_high_bits);

// A distance: a slot, whose tree depends on the length, and then the bits below the slot's two.
// Those are modelled whole for the middle slots; for the far ones, only the lowest four are.
inline constexpr uint32_t len_to_pos_states = 4;
inline constexpr uint32_t pos_slot_bits = 6;
inline constexpr uint32_t first_middle_slot = 4;
inline constexpr uint32_t first_far_slot = 14;
inline constexpr uint32_t first_far_distance = 1 << (first_far_slot / 2);
inline constexpr uint32_t align_bits = 4;

// A literal coder: a plain tree, then one for a match bit of 0 and one for a match bit of 1.
inline constexpr uint32_t literal_bits = 8;
inline constexpr uint32_t literal_match_0 = 1 << literal_bits;
inline constexpr uint32_t literal_match_1 = 2 << literal_bits;
inline constexpr uint32_t literal_coder_size = 3 << literal_bits;

// The first entry of each group.
inline constexpr uint32_t IsMatch = 0;
inline constexpr uint32_t IsRep = IsMatch + state_count * max_pos_states;
inline constexpr uint32_t IsRepG0 = IsRep + state_count;
inline constexpr uint32_t IsRepG1 = IsRepG0 + state_count;
inline constexpr uint32_t IsRepG2 = IsRepG1 + state_count;
inline constexpr uint32_t IsRep0Long = IsRepG2 + state_count;
inline constexpr uint32_t PosSlot = IsRep0Long + state_count * max_pos_states;
inline constexpr uint32_t SpecPos = PosSlot + (len_to_pos_states << pos_slot_bits);
inline constexpr uint32_t Align = SpecPos + first_far_distance - first_far_slot;
inline constexpr uint32_t LenCoder = Align + (1 << align_bits);
inline constexpr uint32_t RepLenCoder = LenCoder + len_coder_size;
inline constexpr uint32_t Literal = RepLenCoder + len_coder_size;
static_assert(Literal == 1846);

constexpr uint32_t probs_count(uint32_t lc, uint32_t lp) {
    return Literal + (literal_coder_size << (lc + lp));
}

// The entry `offset` bytes behind `first`. Given an index instead, GCC adds a group's constant
// offset to that, at one instruction a decision; this way it folds it into the load and the store.
inline prob* prob_at_byte(prob* first, uint32_t offset) {
    return reinterpret_cast<prob*>(reinterpret_cast<uintptr_t>(first) + offset);
}
