#include "transform/dct256_programs.h"

#include "transform/dct256_builder.h"
#include "transform/slot_program.h"

namespace zovik {

namespace {

// Built while compiling; the builder rejects a program of any other length.
constexpr dct256_words forward = detail::build_dct256_program();
constexpr dct256_words inverse = detail::build_idct256_program();

// The batched interpreters run them without checking a word.
static_assert(is_runnable(forward.data(), forward.size()));
static_assert(is_runnable(inverse.data(), inverse.size()));

constexpr auto forward_slots = resolve_fixed<slot_ops_in(forward.data())>(forward.data());
constexpr auto inverse_slots = resolve_fixed<slot_ops_in(inverse.data())>(inverse.data());

}  // namespace

constinit const dct256_words dct256_program = forward;
constinit const dct256_words idct256_program = inverse;
constinit const slot_program dct256_slots = forward_slots.view();
constinit const slot_program idct256_slots = inverse_slots.view();

}  // namespace zovik
