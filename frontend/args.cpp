/*
 * Scans the command line without changing it: the two finders walk argv from a given index,
 * telling options from file names by a leading "-" alone, and in_range then vets a number.
 * find_argument returns an index, so a caller can resume behind it for the next name.
 */
#include "frontend/args.h"

#include <cstdio>
#include <cstring>

#include "frontend/messages.h"

namespace zovik {

namespace {

bool is_option(const char* argument) { return argument[0] == '-'; }

}  // namespace

std::int16_t find_argument(std::int16_t start, char* copy, std::int16_t argc, const char* const* argv) {
  constexpr std::size_t kept = argument_copy_size - 1;
  for (std::int16_t i = start; i < argc; ++i) {
    if (is_option(argv[i])) continue;
    // strncpy zero-fills behind a shorter text; a longer one is cut at 80
    // and terminated there.
    std::strncpy(copy, argv[i], kept);
    // At exactly `kept` characters strncpy writes no terminator either, hence >= rather than >.
    if (std::strlen(argv[i]) >= kept) copy[kept] = '\0';
    return i;
  }
  return -1;
}

std::int16_t find_number_option(std::int16_t start, const char* name, double& value, std::int16_t argc,
                                const char* const* argv) {
  const std::size_t name_length = std::strlen(name);
  for (std::int16_t i = start; i < argc; ++i) {
    const char* argument = argv[i];
    // Only the start of the argument is compared: for the name "ws", "-ws128" matches and sscanf
    // reads 128 from its fourth character, while "-wsx" matches too but is unreadable.
    if (!is_option(argument) || std::strncmp(argument + 1, name, name_length) != 0) continue;
    // The first matching argument decides, readable or not.
    if (std::sscanf(argument + 1 + name_length, "%lf", &value) == 1) return option_read;
    value = 0.0;
    return option_unreadable;
  }
  return option_absent;
}

double in_range(double value, double lower, double upper, double fallback, const char* message) {
  // NaN fails both comparisons and so reaches the fallback; testing for value < lower || value >
  // upper instead would let it through.
  if (value >= lower && value <= upper) return value;
  report(message);
  return fallback;
}

}  // namespace zovik
