// Headerless PCM ("raw") input: the layout the user states as
// RATE,FORMAT,CHANNELS, since the file cannot say it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zovik::command {

struct raw_layout {
  std::uint32_t sample_rate = 0;
  int sndfile_format = 0;  // SF_FORMAT_RAW with the sample encoding and byte order
  unsigned channels = 0;
};

// The names FORMAT may take, for messages and help: "u8, s8, s16le, ...".
std::string raw_format_names();

// "8000,s16le,1" as a layout, or nothing with *why saying what is wrong.
std::optional<raw_layout> parse_raw_layout(const std::string& text, std::string* why);

}  // namespace zovik::command
