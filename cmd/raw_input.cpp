/*
 * Turns the text RATE,FORMAT,CHANNELS into a raw_layout for libsndfile. The text is split at
 * commas, the two numbers are checked against their ranges, and the format name is looked up in a
 * table whose code is combined with SF_FORMAT_RAW. The checks run in the order number of parts,
 * rate, channels, format; the first to fail sets *why and returns nothing, and on success *why is
 * left as it was.
 */
#include "cmd/raw_input.h"

#include <sndfile.h>

#include <vector>

namespace zovik::command {

namespace {

constexpr std::uint32_t highest_raw_rate = 1000000;
// libsndfile's own limit on channels.
constexpr unsigned most_raw_channels = 1024;

struct raw_encoding {
  const char* name;
  int sndfile_format;
};

// Little- and big-endian spellings as sox and ffmpeg name them; bytes and
// the companded telephone codes have no byte order.
constexpr raw_encoding encodings[] = {
    {"u8", SF_FORMAT_PCM_U8},
    {"s8", SF_FORMAT_PCM_S8},
    {"s16le", SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE},
    {"s16be", SF_FORMAT_PCM_16 | SF_ENDIAN_BIG},
    {"s24le", SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE},
    {"s24be", SF_FORMAT_PCM_24 | SF_ENDIAN_BIG},
    {"s32le", SF_FORMAT_PCM_32 | SF_ENDIAN_LITTLE},
    {"s32be", SF_FORMAT_PCM_32 | SF_ENDIAN_BIG},
    {"f32le", SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE},
    {"f32be", SF_FORMAT_FLOAT | SF_ENDIAN_BIG},
    {"f64le", SF_FORMAT_DOUBLE | SF_ENDIAN_LITTLE},
    {"f64be", SF_FORMAT_DOUBLE | SF_ENDIAN_BIG},
    {"ulaw", SF_FORMAT_ULAW},
    {"alaw", SF_FORMAT_ALAW},
};

// Empty parts are kept, so there is one part more than there are commas: "8000,,1" gives "8000",
// "" and "1", and empty text gives one empty part. The caller can therefore check the number of
// fields first and leave an empty field to that field's own check.
std::vector<std::string> split_at_commas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(text.substr(start, comma - start));
  parts.push_back(text.substr(start));
  return parts;
}

// A whole decimal number from 1 to `highest`; no sign, blank or exponent.
std::optional<std::uint32_t> whole_number(const std::string& text, std::uint32_t highest) {
  // Nine digits at most keep stoul from throwing for range and the value within 32 bits. Leading
  // zeros count too: "000008000" passes, "0000008000" does not.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long value = std::stoul(text);
  if (value < 1 || value > highest) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string raw_format_names() {
  std::string names;
  for (const raw_encoding& encoding : encodings) names += (names.empty() ? "" : ", ") + std::string(encoding.name);
  return names;
}

// `why` must not be null, since each failure writes through it.
std::optional<raw_layout> parse_raw_layout(const std::string& text, std::string* why) {
  const std::vector<std::string> parts = split_at_commas(text);
  if (parts.size() != 3) {
    *why = "--raw takes RATE,FORMAT,CHANNELS (as 8000,s16le,1), not " + text;
    return std::nullopt;
  }
  const std::optional<std::uint32_t> rate = whole_number(parts[0], highest_raw_rate);
  if (!rate) {
    *why = "--raw: the rate must be a whole number of Hz from 1 to 1000000, not " + parts[0];
    return std::nullopt;
  }
  const std::optional<std::uint32_t> channels = whole_number(parts[2], most_raw_channels);
  if (!channels) {
    *why = "--raw: the channels must be a whole number from 1 to 1024, not " + parts[2];
    return std::nullopt;
  }
  // Names match exactly, case included, so "S16LE" is unknown.
  for (const raw_encoding& encoding : encodings)
    if (parts[1] == encoding.name) return raw_layout{*rate, SF_FORMAT_RAW | encoding.sndfile_format, *channels};
  *why = "--raw: unknown sample format " + parts[1] + " (one of " + raw_format_names() + ")";
  return std::nullopt;
}

}  // namespace zovik::command
