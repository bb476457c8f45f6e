#include "cmd/wave_input.h"

#include <climits>
#include <exception>
#include <string>

#include "cmd/conversion_error.h"
#include "lib/zovik.h"

namespace zovik::command {

namespace {

// The input stream behind libzovik's read callback. The stream throws on a
// failed read, which must not cross the library: the callback keeps the
// error, reports a failure, and the error is thrown again on this side.
struct stream_reading {
  input_stream* stream;
  std::exception_ptr error;
};

extern "C" long read_stream(void* user, unsigned char* into, size_t capacity) {
  auto& reading = *static_cast<stream_reading*>(user);
  try {
    return static_cast<long>(reading.stream->read(into, capacity < LONG_MAX ? capacity : LONG_MAX));
  } catch (...) {
    reading.error = std::current_exception();
    return -1;
  }
}

// What the refusals the command does not pass on to libsndfile say.
[[noreturn]] void refuse(int status, const zovik_wave_info& info, const stream_reading& reading) {
  if (status == ZOVIK_ERR_READ && reading.error) std::rethrow_exception(reading.error);
  const std::string bits = std::to_string(info.bits_per_sample);
  if (status == ZOVIK_ERR_WAVE_PCM_SIZE) throw conversion_error("PCM samples of " + bits + " bits are not supported");
  if (status == ZOVIK_ERR_WAVE_FLOAT_SIZE) throw conversion_error("float samples of " + bits + " bits are not supported");
  throw conversion_error(zovik_strerror(status));
}

// A data length left unknown is read to the end of the input; for a file,
// what remains of it is what the progress display expects. A stored sample
// takes the whole bytes its bits need.
std::optional<std::uint64_t> expected_frames(const zovik_wave_info& info, const input_stream& stream) {
  if (info.samples != ZOVIK_UNKNOWN_LENGTH) return info.samples;
  if (!stream.size() || *stream.size() < stream.position()) return std::nullopt;
  const std::uint64_t frame_bytes = std::uint64_t{info.channels} * ((info.bits_per_sample + 7) / 8);
  return (*stream.size() - stream.position()) / frame_bytes;
}

class wave_input : public audio_input {
 public:
  // `reading` is what the reader's callback was given.
  wave_input(std::unique_ptr<input_stream> stream, std::unique_ptr<stream_reading> reading, zovik_wave_reader* reader,
             const zovik_wave_info& info)
      : stream_(std::move(stream)), reading_(std::move(reading)), reader_(reader) {
    format_.sample_rate = info.sample_rate;
    format_.channels = info.channels;
    format_.sample_format = zovik_wave_sample_format(reader_);
    format_.frames = expected_frames(info, *stream_);
  }
  ~wave_input() override { zovik_wave_close(reader_); }
  wave_input(const wave_input&) = delete;
  wave_input& operator=(const wave_input&) = delete;

  std::size_t read(void* samples, std::size_t frames) override {
    size_t got = 0;
    const int status = zovik_wave_read_frames(reader_, samples, frames, &got);
    if (status != ZOVIK_OK) refuse(status, {}, *reading_);
    return got;
  }

  bool can_rewind() const override { return stream_->is_regular(); }

  void rewind() override {
    stream_->rewind();
    zovik_wave_close(reader_);
    reader_ = nullptr;
    zovik_wave_info info{};
    int status = ZOVIK_OK;
    reader_ = zovik_wave_open(read_stream, nullptr, reading_.get(), &info, &status);
    if (reader_ == nullptr) refuse(status, info, *reading_);
  }

 private:
  std::unique_ptr<input_stream> stream_;
  std::unique_ptr<stream_reading> reading_;
  zovik_wave_reader* reader_;
};

}  // namespace

std::unique_ptr<audio_input> open_wave_input(std::unique_ptr<input_stream>& stream) {
  auto reading = std::make_unique<stream_reading>(stream_reading{stream.get(), nullptr});
  zovik_wave_info info{};
  int status = ZOVIK_OK;
  zovik_wave_reader* reader = zovik_wave_open(read_stream, nullptr, reading.get(), &info, &status);
  if (reader == nullptr) {
    if (status == ZOVIK_ERR_BAD_WAVE || status == ZOVIK_ERR_WAVE_ENCODING) return nullptr;
    refuse(status, info, *reading);
  }
  // From here on the file is read here and nowhere else.
  stream->record_into(nullptr);
  return std::make_unique<wave_input>(std::move(stream), std::move(reading), reader, info);
}

}  // namespace zovik::command
