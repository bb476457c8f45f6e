#include "transform/dct256_programs.h"

#include "transform/dct256_builder.h"

namespace zovik {

// Built while compiling; the builder rejects a program of any other length.
constinit const dct256_words dct256_program = detail::build_dct256_program();
constinit const dct256_words idct256_program = detail::build_idct256_program();

}  // namespace zovik
