// Writing the tokens that are not plain literals: the end token, a run of
// zeros and a large value. Every encoder of the format writes them the same
// way; the decoder reads them in token_reader.cpp. Each writes through a
// bit_writer or one of its cursors.
#pragma once

#include <algorithm>
#include <cstdint>

#include "coding/bit_writer.h"
#include "coding/code_tables.h"
#include "coding/size_classes.h"

namespace zovik {

// The bits after the escape that tell the three kinds of token apart.
inline constexpr code_entry end_marker{0b0, 1};
inline constexpr code_entry run_marker{0b10, 2};
inline constexpr code_entry large_marker{0b11, 2};

// Zeros from here to the block's end.
template <typename Writer>
void put_end_token(Writer& writer, const code_entry* codebook) {
  put_symbol(writer, escape_symbol, codebook);
  writer.write(end_marker.code, end_marker.length);
}

// run_value + 1 zeros (run_value 0..25).
template <typename Writer>
void put_run_token(Writer& writer, const code_entry* codebook, int run_value) {
  put_symbol(writer, escape_symbol, codebook);
  writer.write(run_marker.code, run_marker.length);
  const code_entry& run = run_codes[run_value];
  writer.write(run.code, run.length);
}

// The first size class whose range holds d (clamped into the classes' whole
// range first, so that any value has one).
inline int size_class_of(std::int32_t d) {
  d = std::clamp(d, smallest_sent_d, largest_sent_d);
  int number = 0;
  while (d < size_classes[number].lowest_d || d > size_classes[number].highest_d) ++number;
  return number;
}

// A value outside 0..255: escape, 1, 1, its size class and its field.
template <typename Writer>
void put_large_value(Writer& writer, const code_entry* codebook, std::int16_t value) {
  const std::int32_t d = std::clamp(std::int32_t{value} - zero_symbol, smallest_sent_d, largest_sent_d);
  const int number = size_class_of(d);
  const size_class& cls = size_classes[number];
  put_symbol(writer, escape_symbol, codebook);
  writer.write(large_marker.code, large_marker.length);
  writer.write(static_cast<std::uint32_t>(number), size_class_bits);
  writer.write(static_cast<std::uint32_t>(d + cls.field_offset), cls.width);
}

// Any value: its literal when it has one, otherwise a large value.
template <typename Writer>
void put_value(Writer& writer, const code_entry* codebook, std::int16_t value) {
  if (value >= 0 && value < escape_symbol) {
    put_symbol(writer, value, codebook);
  } else {
    put_large_value(writer, codebook, value);
  }
}

}  // namespace zovik
