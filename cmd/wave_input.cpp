#include "cmd/wave_input.h"

#include <cstring>
#include <vector>

#include "cmd/conversion_error.h"
#include "cmd/mono_folding.h"
#include "common/le_bytes.h"

namespace zovik::command {

namespace {

enum class sample_encoding { unsigned8, signed16, signed24, signed32, float32, float64 };

constexpr std::uint16_t tag_pcm = 1;
constexpr std::uint16_t tag_float = 3;
constexpr std::uint16_t tag_extensible = 0xFFFE;
constexpr std::uint32_t plain_fmt_size = 16;
constexpr std::uint32_t extensible_fmt_size = 40;
// Both values stand for a length the writer did not know.
constexpr std::uint32_t length_unknown_zero = 0;
constexpr std::uint32_t length_unknown_all_ones = 0xFFFFFFFFu;

std::int32_t s16_at(const std::uint8_t* at) { return static_cast<std::int16_t>(get_u16le(at)); }

struct wave_format {
  std::uint32_t sample_rate;
  unsigned channels;
  sample_encoding encoding;
  unsigned container_bytes;
};

unsigned container_of(sample_encoding encoding) {
  switch (encoding) {
    case sample_encoding::unsigned8: return 1;
    case sample_encoding::signed16: return 2;
    case sample_encoding::signed24: return 3;
    case sample_encoding::signed32: return 4;
    case sample_encoding::float32: return 4;
    case sample_encoding::float64: return 8;
  }
  return 1;
}

// Samples of 1 to 8 bits take a byte, 9 to 16 a word, as the two programs
// read them; wider integers are cut to their top 16 bits when converted.
sample_encoding pcm_encoding(unsigned bits) {
  if (bits >= 1 && bits <= 8) return sample_encoding::unsigned8;
  if (bits >= 9 && bits <= 16) return sample_encoding::signed16;
  if (bits >= 17 && bits <= 24) return sample_encoding::signed24;
  if (bits >= 25 && bits <= 32) return sample_encoding::signed32;
  throw conversion_error("PCM samples of " + std::to_string(bits) + " bits are not supported");
}

sample_encoding float_encoding(unsigned bits) {
  if (bits == 32) return sample_encoding::float32;
  if (bits == 64) return sample_encoding::float64;
  throw conversion_error("float samples of " + std::to_string(bits) + " bits are not supported");
}

// The format of an fmt chunk body, or nothing for an encoding read elsewhere.
std::optional<wave_format> parse_fmt(const std::vector<std::uint8_t>& body) {
  std::uint16_t tag = get_u16le(&body[0]);
  const unsigned channels = get_u16le(&body[2]);
  const unsigned bits = get_u16le(&body[14]);
  if (tag == tag_extensible) {
    if (body.size() < extensible_fmt_size) throw conversion_error("extensible fmt chunk is too short");
    // The sub-format GUID starts with the format tag it stands for.
    tag = get_u16le(&body[24]);
  }
  if (tag != tag_pcm && tag != tag_float) return std::nullopt;
  if (channels == 0) throw conversion_error("the fmt chunk declares no channels");
  const sample_encoding encoding = tag == tag_pcm ? pcm_encoding(bits) : float_encoding(bits);
  return wave_format{get_u32le(&body[4]), channels, encoding, container_of(encoding)};
}

class wave_input : public audio_input {
 public:
  wave_input(std::unique_ptr<input_stream> stream, const wave_format& format, std::uint32_t data_length)
      : stream_(std::move(stream)), wave_(format), data_start_(stream_->position()) {
    format_.sample_rate = format.sample_rate;
    format_.channels = format.channels;
    format_.kind = format.encoding == sample_encoding::unsigned8 ? level_kind::bytes : level_kind::words;
    const std::uint64_t frame_bytes = std::uint64_t{format.channels} * format.container_bytes;
    if (data_length != length_unknown_zero && data_length != length_unknown_all_ones) {
      data_bytes_ = data_length;
      format_.frames = data_length / frame_bytes;
    } else if (stream_->size() && *stream_->size() >= data_start_) {
      // Not a limit, only what the progress display expects.
      format_.frames = (*stream_->size() - data_start_) / frame_bytes;
    }
    remaining_ = data_bytes_;
  }

  std::size_t read(std::int32_t* levels, std::size_t frames) override {
    const std::size_t frame_bytes = std::size_t{format_.channels} * wave_.container_bytes;
    std::uint64_t wanted = std::uint64_t{frames} * frame_bytes;
    if (remaining_ && *remaining_ < wanted) wanted = *remaining_ - *remaining_ % frame_bytes;
    bytes_.resize(static_cast<std::size_t>(wanted));
    const std::size_t got = stream_->read(bytes_.data(), bytes_.size());
    if (remaining_) *remaining_ -= got;
    // A frame cut short by the end of the file is dropped.
    const std::size_t whole = got / frame_bytes;
    convert(bytes_.data(), whole * format_.channels, levels);
    return whole;
  }

  bool can_rewind() const override { return stream_->is_regular(); }

  void rewind() override {
    stream_->rewind();
    if (!stream_->skip(data_start_)) throw conversion_error("the file became shorter while it was read");
    remaining_ = data_bytes_;
  }

 private:
  void convert(const std::uint8_t* bytes, std::size_t count, std::int32_t* levels) const {
    switch (wave_.encoding) {
      case sample_encoding::unsigned8:
        for (std::size_t i = 0; i < count; ++i) levels[i] = bytes[i];
        break;
      case sample_encoding::signed16:
        for (std::size_t i = 0; i < count; ++i) levels[i] = s16_at(bytes + 2 * i);
        break;
      case sample_encoding::signed24:
        for (std::size_t i = 0; i < count; ++i) levels[i] = s16_at(bytes + 3 * i + 1);
        break;
      case sample_encoding::signed32:
        for (std::size_t i = 0; i < count; ++i) levels[i] = s16_at(bytes + 4 * i + 2);
        break;
      case sample_encoding::float32:
        for (std::size_t i = 0; i < count; ++i) {
          float value;
          const std::uint32_t raw = get_u32le(bytes + 4 * i);
          std::memcpy(&value, &raw, sizeof value);
          levels[i] = level_to_word(double{value} * 32768.0);
        }
        break;
      case sample_encoding::float64:
        for (std::size_t i = 0; i < count; ++i) {
          double value;
          const std::uint64_t raw = std::uint64_t{get_u32le(bytes + 8 * i)} | std::uint64_t{get_u32le(bytes + 8 * i + 4)} << 32;
          std::memcpy(&value, &raw, sizeof value);
          levels[i] = level_to_word(value * 32768.0);
        }
        break;
    }
  }

  std::unique_ptr<input_stream> stream_;
  wave_format wave_;
  std::uint64_t data_start_;
  std::optional<std::uint64_t> data_bytes_;  // none: to the end of the input
  std::optional<std::uint64_t> remaining_;
  std::vector<std::uint8_t> bytes_;
};

// RIFF pads a chunk of odd length with a byte, but the two programs find the
// data chunk straight behind an odd fmt chunk: where "data" stands without
// the pad, there is none.
void skip_pad(input_stream& stream) {
  std::uint8_t ahead[5];
  const std::size_t got = stream.read(ahead, sizeof ahead);
  if (got == sizeof ahead && std::memcmp(ahead, "data", 4) == 0)
    stream.unread(ahead, got);
  else if (got > 0)
    stream.unread(ahead + 1, got - 1);
}

}  // namespace

std::unique_ptr<audio_input> open_wave_input(std::unique_ptr<input_stream>& stream) {
  std::optional<wave_format> format;
  for (;;) {
    std::uint8_t chunk[8];
    if (stream->read(chunk, sizeof chunk) < sizeof chunk)
      throw conversion_error(format ? "the WAVE file has no data chunk" : "the WAVE file has no fmt chunk");
    const std::uint32_t size = get_u32le(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < plain_fmt_size) throw conversion_error("the fmt chunk is too short");
      constexpr std::uint32_t longest_kept = 64;
      std::vector<std::uint8_t> body(std::min(size, longest_kept));
      if (stream->read(body.data(), body.size()) < body.size() || !stream->skip(size - body.size()))
        throw conversion_error("the WAVE file ends inside its fmt chunk");
      format = parse_fmt(body);
      if (!format) return nullptr;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format) throw conversion_error("the data chunk comes before the fmt chunk");
      // From here on the file is read here and nowhere else.
      stream->record_into(nullptr);
      return std::make_unique<wave_input>(std::move(stream), *format, size);
    } else if (!stream->skip(size)) {
      throw conversion_error("the WAVE file ends inside a chunk before its data");
    }
    if (size % 2 != 0) skip_pad(*stream);
  }
}

}  // namespace zovik::command
