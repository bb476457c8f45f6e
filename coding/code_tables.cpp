#include "coding/code_tables.h"

namespace zovik {

// The compile-time guard of the codebooks: a mistyped entry almost always
// breaks one of these (or the table construction below), so it cannot slip
// into a build that writes unreadable files.
namespace {
using codebook_check::is_prefix_free;
using codebook_check::kraft_sum_is_one;
using codebook_check::longest_codeword;

static_assert(is_prefix_free(low_codes) && kraft_sum_is_one(low_codes));
static_assert(is_prefix_free(middle_codes) && kraft_sum_is_one(middle_codes));
static_assert(is_prefix_free(high_codes) && kraft_sum_is_one(high_codes));
static_assert(is_prefix_free(run_codes) && kraft_sum_is_one(run_codes));

static_assert(longest_codeword(low_codes) == 12);
static_assert(longest_codeword(middle_codes) == 15);
static_assert(longest_codeword(high_codes) == 13);
static_assert(longest_codeword(run_codes) == 6);

// The lengths of zero and of the escape decide every choice of the block
// coder between single zeros, run tokens and end tokens.
static_assert(low_codes[zero_symbol].length == 4 && low_codes[escape_symbol].length == 8);
static_assert(middle_codes[zero_symbol].length == 1 && middle_codes[escape_symbol].length == 8);
static_assert(high_codes[zero_symbol].length == 1 && high_codes[escape_symbol].length == 3);
}  // namespace

constexpr value_table low_table = build_value_table(low_codes);
constexpr value_table middle_table = build_value_table(middle_codes);
constexpr value_table high_table = build_value_table(high_codes);
constexpr tail_table escape_tail_table = build_tail_table();
constexpr group_table low_groups = build_group_table(low_table);
constexpr group_table middle_groups = build_group_table(middle_table);
constexpr group_table high_groups = build_group_table(high_table);
constexpr span_table low_spans = build_span_table(low_table);
constexpr span_table middle_spans = build_span_table(middle_table);
constexpr span_table high_spans = build_span_table(high_table);

}  // namespace zovik
