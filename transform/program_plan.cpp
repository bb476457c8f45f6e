#include "transform/program_plan.h"

#include <vector>

#include "transform/cos_tables.h"
#include "transform/program_ops.h"

namespace zovik::detail {

namespace {

constexpr std::int16_t grouped_codes[] = {op_copy, op_move, op_add, op_sub, op_rotate};

bool is_grouped(std::int16_t code) {
  for (std::int16_t c : grouped_codes)
    if (c == code) return true;
  return false;
}

bool is_element(int index) { return index >= 0 && index < 256; }
bool is_cosine(int index) { return index >= 0 && index < 4 * 256 + 4; }

constexpr int byte0(std::uint32_t w) { return int(w & 0xFF); }
constexpr int byte1(std::uint32_t w) { return int((w >> 8) & 0xFF); }
constexpr int byte2(std::uint32_t w) { return int((w >> 16) & 0xFF); }
constexpr int low16(std::uint32_t w) { return int(w & 0xFFFF); }
constexpr int high16(std::uint32_t w) { return int(w >> 16); }

}  // namespace

// The operations of the current pass not yet turned into groups, and the
// destinations they write.
struct program_plan::pending {
  std::vector<const std::int16_t*> operations;
  std::array<bool, 256> written{};
};

program_plan::program_plan(const std::int16_t* program) {
  pending pass;
  for (const std::int16_t* word = program; *word > op_end; word += 1 + operand_words(*word)) {
    if (*word == op_sync_range) {
      flush(pass);
      add_step(*word, 1, operand_count_);
      operands_[operand_count_++] = packed(std::uint16_t(word[1])) | packed(std::uint16_t(word[2])) << 16;
    } else if (!is_grouped(*word)) {  // op_sync_all or an invalid code
      flush(pass);
      add_step(*word, 1, operand_count_);
    } else {
      const int d = word[1];
      if (!is_element(d)) usable_ = false;
      if (!usable_) continue;
      if (pass.written[d]) flush(pass);
      pass.written[d] = true;
      pass.operations.push_back(word);
    }
  }
  flush(pass);
  add_step(op_end, 0, operand_count_);
}

void program_plan::add_step(std::int16_t code, std::size_t count, std::size_t first) {
  steps_[step_count_++] = {code, std::uint16_t(count), std::uint16_t(first)};
}

// Appends the packed operands of one operation; false if an index is out of
// range.
bool program_plan::pack(const std::int16_t* op) {
  const int words = operand_words(op[0]);
  packed elements = 0;
  for (int k = 1; k <= words && k <= 3; ++k) {
    if (!is_element(op[k])) return false;
    elements |= packed(op[k]) << (8 * (k - 1));
  }
  operands_[operand_count_++] = elements;
  if (op[0] == op_rotate) {
    if (!is_cosine(op[4]) || !is_cosine(op[5])) return false;
    operands_[operand_count_++] = packed(op[4]) | packed(op[5]) << 16;
  }
  return true;
}

// Emits the pending operations as one group per code.
void program_plan::flush(pending& pass) {
  for (std::int16_t code : grouped_codes) {
    const std::size_t first = operand_count_;
    std::size_t count = 0;
    for (const std::int16_t* op : pass.operations) {
      if (*op != code) continue;
      if (!pack(op)) usable_ = false;
      ++count;
    }
    if (count > 0) add_step(code, count, first);
  }
  pass.operations.clear();
  pass.written.fill(false);
}

void program_plan::run(fixed* S_in, fixed* D_in) const {
  // The arrays are distinct; telling the compiler so lets it keep loads of S
  // ahead of stores to D.
  fixed* __restrict const S = S_in;
  fixed* __restrict const D = D_in;
  const fixed* const c = male_cos;
  for (const step* s = steps_.data();; ++s) {
    const packed* o = operands_.data() + s->first;
    const int n = s->count;
    switch (s->code) {
      case op_end:
        return;
      case op_copy:
        for (int k = 0; k < n; ++k) D[byte0(o[k])] = S[byte0(o[k])];
        break;
      case op_move:
        for (int k = 0; k < n; ++k) D[byte0(o[k])] = S[byte1(o[k])];
        break;
      case op_add:
        for (int k = 0; k < n; ++k)
          D[byte0(o[k])].raw = wrap_add(S[byte1(o[k])].raw, S[byte2(o[k])].raw);
        break;
      case op_sub:
        for (int k = 0; k < n; ++k)
          D[byte0(o[k])].raw = wrap_sub(S[byte1(o[k])].raw, S[byte2(o[k])].raw);
        break;
      case op_rotate:
        for (int k = 0; k < n; ++k, o += 2)
          D[byte0(o[0])].raw = rotated(c, S, byte1(o[0]), byte2(o[0]), low16(o[1]), high16(o[1]));
        break;
      case op_sync_all:
        synchronise_all(S, D);
        break;
      case op_sync_range:
        synchronise(S, D, low16(o[0]), high16(o[0]));
        break;
      default:
        report_bad_code(s->code);
        break;
    }
  }
}

}  // namespace zovik::detail
