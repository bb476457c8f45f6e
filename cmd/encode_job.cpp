// Encoding one file: read, fold to mono, optionally scale and resample,
// reduce to 8 bits, and code through a libzovik encoder.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "cmd/audio_input.h"
#include "cmd/conversion_error.h"
#include "cmd/jobs.h"
#include "cmd/mono_folding.h"
#include "cmd/resampler.h"
#include "cmd/safe_output.h"
#include "lib/zovik.h"

namespace zovik::command {

namespace {

constexpr std::size_t frames_per_piece = 4096;
constexpr std::uint32_t highest_stored_rate = 65535;
constexpr double full_scale = 32767.0;

// Where the encoder's bytes go: the output itself when it can be written
// over at the end, else an unnamed temporary file copied out once the
// header is final (a pipe cannot take back a header that declared too much).
struct stream_sink {
  std::FILE* file = nullptr;
  int error = 0;
};

extern "C" int write_to_sink(void* user, const unsigned char* bytes, size_t count) {
  auto& sink = *static_cast<stream_sink*>(user);
  if (std::fwrite(bytes, 1, count, sink.file) == count) return 0;
  sink.error = errno != 0 ? errno : EIO;
  return 1;
}

class encoder_handle {
 public:
  encoder_handle(unsigned rate, unsigned window, std::uint32_t expected, stream_sink& sink) {
    int status = ZOVIK_OK;
    encoder_ = zovik_encoder_create(rate, window, expected, write_to_sink, &sink, &status);
    if (encoder_ == nullptr) throw conversion_error(std::string("cannot encode: ") + zovik_strerror(status));
  }
  ~encoder_handle() { zovik_encoder_destroy(encoder_); }
  encoder_handle(const encoder_handle&) = delete;
  encoder_handle& operator=(const encoder_handle&) = delete;
  zovik_encoder* get() const { return encoder_; }

 private:
  zovik_encoder* encoder_;
};

void check_status(int status, const stream_sink& sink, const std::string& output) {
  if (status == ZOVIK_OK) return;
  if (status == ZOVIK_ERR_WRITE) fail_with_errno("write failed", sink.error, output);
  throw conversion_error(std::string("cannot encode: ") + zovik_strerror(status));
}

void check_rates(const audio_format& format, const settings& how) {
  if (how.rate) {
    if (format.sample_rate == 0) throw conversion_error("the input declares a sample rate of 0 Hz, which cannot be resampled");
    return;
  }
  if (format.sample_rate > highest_stored_rate)
    throw conversion_error("the sample rate of " + std::to_string(format.sample_rate) +
                           " Hz is above the 65535 Hz a .zk7 file can hold; resample it with --rate HZ "
                           "(for example --rate 16000)");
}

// The gain that brings the loudest folded level to full scale (1 for
// silence); the input is read through once and rewound.
double normalizing_gain(audio_input& input) {
  if (!input.can_rewind())
    throw conversion_error("--normalize reads the input twice, which a pipe cannot give (save it to a file first)");
  const audio_format& format = input.format();
  std::vector<std::int32_t> levels(frames_per_piece * format.channels);
  std::vector<float> mono(frames_per_piece);
  double peak = 0;
  for (std::size_t got; (got = input.read(levels.data(), frames_per_piece)) > 0;) {
    fold_to_levels(levels.data(), got, format.channels, format.kind, mono.data());
    for (std::size_t i = 0; i < got; ++i) peak = std::max(peak, std::fabs(static_cast<double>(mono[i])));
  }
  input.rewind();
  return peak > 0 ? full_scale / peak : 1.0;
}

// Copies a finished stream from the temporary file to the output.
void copy_out(std::FILE* from, std::FILE* to, const std::string& output) {
  if (std::fflush(from) != 0 || fseeko(from, 0, SEEK_SET) != 0) fail_with_errno("write failed", errno, output);
  std::vector<unsigned char> chunk(1 << 16);
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), from)) > 0;)
    if (std::fwrite(chunk.data(), 1, got, to) != got) fail_with_errno("write failed", errno, output);
  if (std::ferror(from)) fail_with_errno("read failed", errno, output);
}

struct closes_file {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The conversion proper; throws conversion_error.
void encode(const std::string& input, const std::string& output, const settings& how, reporter& report) {
  std::unique_ptr<audio_input> source = open_audio_input(input);
  const audio_format& format = source->format();
  check_rates(format, how);
  const std::uint32_t rate = how.rate.value_or(format.sample_rate);
  const bool resampling = how.rate && *how.rate != format.sample_rate;
  const double gain = how.normalize ? normalizing_gain(*source) : 1.0;
  const bool exact = !resampling && !how.normalize;
  if (output != "-") check_not_same_file(input, output);

  safe_output out(output, how.overwrite);
  std::unique_ptr<std::FILE, closes_file> spool;
  stream_sink sink{out.stream()};
  if (!out.seekable()) {
    spool.reset(std::tmpfile());
    if (!spool) fail_with_errno("cannot make a temporary file", errno);
    sink.file = spool.get();
  }
  const bool length_known = format.frames && *format.frames <= ZOVIK_UNKNOWN_LENGTH && !resampling;
  const std::uint32_t expected = length_known ? static_cast<std::uint32_t>(*format.frames) : ZOVIK_UNKNOWN_LENGTH;
  encoder_handle encoder(rate, how.window_size, expected, sink);

  const int line = report.start_line(display_name(input), format.frames, format.sample_rate);
  std::unique_ptr<resampler> converter = resampling ? std::make_unique<resampler>(format.sample_rate, rate) : nullptr;
  std::vector<std::int32_t> levels(frames_per_piece * format.channels);
  std::vector<float> mono(frames_per_piece);
  std::vector<float> resampled;
  std::vector<std::uint8_t> samples;
  std::uint64_t frames_read = 0;
  const auto feed_levels = [&](const float* at, std::size_t count) {
    samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = level_to_byte(at[i] * gain);
    check_status(zovik_encoder_feed(encoder.get(), samples.data(), count), sink, output);
  };
  try {
    for (std::size_t got; (got = source->read(levels.data(), frames_per_piece)) > 0;) {
      frames_read += got;
      if (exact) {
        samples.resize(got);
        fold_to_bytes(levels.data(), got, format.channels, format.kind, samples.data());
        check_status(zovik_encoder_feed(encoder.get(), samples.data(), got), sink, output);
      } else {
        fold_to_levels(levels.data(), got, format.channels, format.kind, mono.data());
        if (converter) {
          converter->process(mono.data(), got, resampled);
          feed_levels(resampled.data(), resampled.size());
        } else {
          feed_levels(mono.data(), got);
        }
      }
      report.update_line(line, frames_read);
    }
    if (converter) {
      converter->drain(resampled);
      feed_levels(resampled.data(), resampled.size());
    }
    unsigned char header[ZOVIK_HEADER_SIZE];
    check_status(zovik_encoder_finish(encoder.get(), header), sink, output);
    if (out.seekable()) {
      out.write_at(0, header, sizeof header);
    } else {
      if (fseeko(spool.get(), 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, spool.get()) != sizeof header)
        fail_with_errno("write failed", errno);
      copy_out(spool.get(), out.stream(), output);
    }
    out.commit();
  } catch (...) {
    report.finish_line(line, frames_read, false);
    throw;
  }
  report.finish_line(line, frames_read, true);
}

}  // namespace

bool encode_file(const std::string& input, const std::string& output, const settings& how, reporter& report) {
  return run_reported(input, report, [&] { encode(input, output, how, report); });
}

}  // namespace zovik::command
