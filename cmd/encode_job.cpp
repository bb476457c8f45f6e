// Encoding one file: read, convert to codec samples through libzovik (or
// fold to mono levels, scale and resample, and convert those), and code
// through a libzovik encoder.
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "cmd/audio_input.h"
#include "cmd/channel_choice.h"
#include "cmd/conversion_error.h"
#include "cmd/encoded_output.h"
#include "cmd/jobs.h"
#include "cmd/levels.h"
#include "cmd/resampler.h"
#include "lib/zovik.h"

namespace zovik::command {

namespace {

// Levels read at a time, whatever the channel count, so that a file that
// declares thousands of channels needs no more memory than a mono one.
constexpr std::size_t levels_per_piece = 16384;
constexpr std::uint32_t highest_stored_rate = 65535;
// The resampler and the gain work on the 16-bit scale, libzovik's levels on
// a scale of 1; the factor between them is a power of two, so moving
// between them is exact.
constexpr double word_scale = 32768.0;

// The tuned encoder's settings as the options give them.
zovik_tuning tuning_of(const settings& how) {
  zovik_tuning tuning{how.lambda.value_or(ZOVIK_LAMBDA_HISTORICAL_SIZE), how.window_given ? how.window_size : 0u, 0u,
                      how.tune == "snr" ? ZOVIK_TUNE_SNR : ZOVIK_TUNE_PERCEPTUAL};
  if (how.quality) tuning.lambda = zovik_quality_lambda(*how.quality);
  if (how.bitrate) tuning.bit_rate = static_cast<unsigned>(std::lround(*how.bitrate * 1000));
  return tuning;
}

class encoder_handle {
 public:
  // `tuning` for the tuned encoder, as tuning_of(how) or planned from it.
  encoder_handle(unsigned rate, const settings& how, const zovik_tuning& tuning, std::uint32_t expected,
                 encoded_output& output)
      : output_(output) {
    int status = ZOVIK_OK;
    if (how.tuned()) {
      encoder_ = zovik_encoder_create_tuned_ex(rate, &tuning, expected, encoded_output::write, output.write_user(),
                                               &status);
    } else {
      encoder_ =
          zovik_encoder_create(rate, how.window_size, expected, encoded_output::write, output.write_user(), &status);
    }
    if (encoder_ == nullptr) throw conversion_error(std::string("cannot encode: ") + zovik_strerror(status));
    status = zovik_encoder_set_threads(encoder_, how.threads_per_file());
    if (status != ZOVIK_OK) {
      zovik_encoder_destroy(encoder_);
      throw conversion_error(std::string("cannot encode: ") + zovik_strerror(status));
    }
  }
  ~encoder_handle() { zovik_encoder_destroy(encoder_); }
  encoder_handle(const encoder_handle&) = delete;
  encoder_handle& operator=(const encoder_handle&) = delete;

  void feed(const std::vector<std::uint8_t>& samples) {
    output_.check(zovik_encoder_feed(encoder_, samples.data(), samples.size()));
  }
  // What the stream's final header declares.
  zovik_info finish() {
    unsigned char header[ZOVIK_HEADER_SIZE];
    output_.check(zovik_encoder_finish(encoder_, header));
    output_.finish(header);
    zovik_info declared{};
    zovik_read_info(header, sizeof header, &declared);
    return declared;
  }

 private:
  zovik_encoder* encoder_;
  encoded_output& output_;
};

void check_rates(const audio_format& format, const settings& how) {
  if (how.rate) {
    if (*how.rate != format.sample_rate) check_resampling_source(format.sample_rate);
    return;
  }
  if (format.sample_rate == 0)
    throw conversion_error("the input declares a sample rate of 0 Hz, which no .zk7 file carries");
  if (format.sample_rate > highest_stored_rate)
    throw conversion_error("the sample rate of " + std::to_string(format.sample_rate) +
                           " Hz is above the 65535 Hz a .zk7 file can hold; resample it with --rate HZ "
                           "(for example --rate 16000)");
}

// The gain that brings the loudest folded level to full scale (1 for
// silence); the input is read through once and rewound.
std::size_t frames_per_piece(const audio_format& format) {
  return std::max<std::size_t>(1, levels_per_piece / format.channels);
}

// Room for a piece of frames in the input's sample form.
std::vector<unsigned char> frame_buffer(const audio_format& format) {
  return std::vector<unsigned char>(frames_per_piece(format) * format.channels * sample_bytes(format.sample_format));
}

void check_conversion(int status) {
  if (status != ZOVIK_OK) throw conversion_error(std::string("cannot convert: ") + zovik_strerror(status));
}

// Each frame's level on the 16-bit scale.
void fold_to_levels(const audio_format& format, const std::vector<unsigned char>& frames, std::size_t count,
                    std::vector<float>& mono) {
  mono.resize(count);
  check_conversion(zovik_convert_levels(frames.data(), count, format.channels, format.sample_format, mono.data()));
  for (float& level : mono) level *= static_cast<float>(word_scale);
}

double normalizing_gain(audio_input& input) {
  if (!input.can_rewind()) throw conversion_error("--normalize cannot read the input a second time");
  const audio_format& format = input.format();
  std::vector<unsigned char> frames = frame_buffer(format);
  std::vector<float> mono;
  double peak = 0;
  for (std::size_t got; (got = input.read(frames.data(), frames_per_piece(format))) > 0;) {
    fold_to_levels(format, frames, got, mono);
    for (std::size_t i = 0; i < got; ++i) peak = std::max(peak, std::fabs(static_cast<double>(mono[i])));
  }
  input.rewind();
  return normalizing_factor(peak);
}

// From frames to 8-bit mono samples, handed on in pieces of at most a piece
// of input or of the resampler's output. Without scaling or resampling,
// frames are converted straight to codec samples, exactly as zovik402
// reduces them; otherwise they pass through floating point first.
class sample_path {
 public:
  using sample_sink = std::function<void(const std::vector<std::uint8_t>&)>;

  // `meter`, when not null, is shown the levels and the samples.
  sample_path(const audio_format& format, double gain, std::uint32_t rate, level_meter* meter, sample_sink deliver)
      : format_(format),
        gain_(gain),
        exact_(gain == 1.0 && rate == format.sample_rate),
        meter_(meter),
        deliver_(std::move(deliver)) {
    if (rate != format.sample_rate) converter_ = std::make_unique<resampler>(format.sample_rate, rate);
  }

  void take(const std::vector<unsigned char>& frames, std::size_t count) {
    if (exact_) {
      samples_.resize(count);
      check_conversion(zovik_convert(frames.data(), count, format_.channels, format_.sample_format, samples_.data()));
      // The levels cost a second conversion, which a loud file is spared
      // from its first loud piece on.
      if (meter_ != nullptr) {
        meter_->take_samples(samples_);
        if (meter_->wants_levels()) {
          fold_to_levels(format_, frames, count, mono_);
          meter_->take_levels(mono_.data(), count);
        }
      }
      deliver_(samples_);
      return;
    }
    fold_to_levels(format_, frames, count, mono_);
    if (meter_ != nullptr) meter_->take_levels(mono_.data(), count);
    if (!converter_) return reduce(mono_.data(), count);
    converter_->process(mono_.data(), count, [this](const float* made, std::size_t n) { reduce(made, n); });
  }

  // What a resampler still holds at the end.
  void drain() {
    if (converter_) converter_->drain([this](const float* made, std::size_t count) { reduce(made, count); });
  }

 private:
  // Processed levels go back to a scale of 1 as doubles, which carry the
  // scaled level exactly, for the reduction of one channel of doubles.
  void reduce(const float* levels, std::size_t count) {
    scaled_.resize(count);
    for (std::size_t i = 0; i < count; ++i) scaled_[i] = levels[i] * gain_ / word_scale;
    samples_.resize(count);
    check_conversion(zovik_convert(scaled_.data(), count, 1, ZOVIK_SAMPLE_DOUBLE, samples_.data()));
    if (meter_ != nullptr) meter_->take_samples(samples_);
    deliver_(samples_);
  }

  const audio_format format_;
  const double gain_;
  const bool exact_;
  level_meter* const meter_;
  const sample_sink deliver_;
  std::unique_ptr<resampler> converter_;
  std::vector<float> mono_;
  std::vector<double> scaled_;
  std::vector<std::uint8_t> samples_;
};

// A bit rate is met in two passes when the input can be read again: it is
// coded whole a few times, its bytes only counted, to find one lambda for
// all of it (zovik_plan_bit_rate). A pipe is coded once, its lambda steered
// as it goes, rather than held in a temporary copy as large as itself.
class bit_rate_plan {
 public:
  // Each reading is shown on the file's progress line `line`.
  bit_rate_plan(audio_input& source, double gain, std::uint32_t rate, reporter& report, int line)
      : source_(source), gain_(gain), rate_(rate), report_(report), line_(line) {}

  // The tuning with the lambda found, the input rewound for the coding that
  // goes out.
  zovik_tuning planned(const zovik_tuning& asked) {
    zovik_tuning found = asked;
    const int status = zovik_plan_bit_rate(rate_, &asked, replay, this, &found);
    if (fault_) std::rethrow_exception(fault_);
    if (status != ZOVIK_OK) throw conversion_error(std::string("cannot encode: ") + zovik_strerror(status));
    source_.rewind();
    report_.set_stage(line_, "");
    return found;
  }

 private:
  // The input from its start, through the same path as the coding that
  // goes out. A read error is kept, to be thrown once the planning stops.
  static int replay(void* user, zovik_encoder* encoder) {
    auto& plan = *static_cast<bit_rate_plan*>(user);
    int status = ZOVIK_OK;
    try {
      plan.source_.rewind();
      plan.report_.set_stage(plan.line_, "finding the rate, pass " + std::to_string(++plan.passes_));
      const audio_format& format = plan.source_.format();
      sample_path path(format, plan.gain_, plan.rate_, nullptr, [&](const std::vector<std::uint8_t>& samples) {
        if (status == ZOVIK_OK) status = zovik_encoder_feed(encoder, samples.data(), samples.size());
      });
      std::vector<unsigned char> piece = frame_buffer(format);
      const std::size_t frames = frames_per_piece(format);
      std::uint64_t frames_read = 0;
      for (std::size_t got; status == ZOVIK_OK && (got = plan.source_.read(piece.data(), frames)) > 0;) {
        path.take(piece, got);
        frames_read += got;
        plan.report_.update_line(plan.line_, frames_read);
      }
      path.drain();
    } catch (...) {
      plan.fault_ = std::current_exception();
      return ZOVIK_ERR_INTERNAL;
    }
    return status;
  }

  audio_input& source_;
  const double gain_;
  const std::uint32_t rate_;
  reporter& report_;
  const int line_;
  int passes_ = 0;
  std::exception_ptr fault_;
};

// The header's count when the input declares one: the encoder corrects it
// at the end to what was really read.
std::uint32_t expected_samples(const audio_format& format, bool resampling) {
  if (resampling || !format.frames || *format.frames > ZOVIK_UNKNOWN_LENGTH) return ZOVIK_UNKNOWN_LENGTH;
  return static_cast<std::uint32_t>(*format.frames);
}

// The input as the sound to encode: one channel of it when --channel
// chooses one, else all, more than two averaged with a notice (one and two
// are the historical programs' folding).
std::unique_ptr<audio_input> open_sound(const std::string& input, const settings& how, reporter& report) {
  std::unique_ptr<audio_input> source = open_audio_input(input, {how.raw, how.normalize});
  const unsigned channels = source->format().channels;
  if (how.channel) return pick_channel(std::move(source), *how.channel);
  if (channels > 2)
    report.warning(display_name(input), std::to_string(channels) +
                                            " channels averaged into one (--channel N encodes channel N alone)");
  return source;
}

void encode(const std::string& input, const std::string& output, const settings& how, reporter& report,
            file_result& result) {
  std::unique_ptr<audio_input> source = open_sound(input, how, report);
  const audio_format& format = source->format();
  check_rates(format, how);
  const std::uint32_t rate = how.rate.value_or(format.sample_rate);
  const double gain = how.normalize ? normalizing_gain(*source) : 1.0;
  if (output != "-") check_not_same_file(input, output);

  byte_tally tally(how.checksums.has_value());
  encoded_output out(output, how.overwrite, tally);
  zovik_tuning tuning = tuning_of(how);
  level_meter meter;
  const int line = report.start_line(display_name(input), format.frames, format.sample_rate);
  std::uint64_t frames_read = 0;
  try {
    if (how.bitrate && source->can_rewind())
      tuning = bit_rate_plan(*source, gain, rate, report, line).planned(tuning);
    encoder_handle encoder(rate, how, tuning, expected_samples(format, rate != format.sample_rate), out);
    sample_path path(format, gain, rate, how.normalize ? nullptr : &meter,
                     [&](const std::vector<std::uint8_t>& samples) { encoder.feed(samples); });
    const std::size_t frames = frames_per_piece(format);
    std::vector<unsigned char> piece = frame_buffer(format);
    for (std::size_t got; (got = source->read(piece.data(), frames)) > 0;) {
      path.take(piece, got);
      frames_read += got;
      report.update_line(line, frames_read);
    }
    path.drain();
    const zovik_info declared = encoder.finish();
    result.samples = declared.samples;
    result.rate = declared.sample_rate;
  } catch (...) {
    report.finish_line(line, frames_read, false);
    throw;
  }
  if (const std::optional<std::string> quiet = meter.quiet_warning()) report.warning(display_name(input), *quiet);
  report.finish_line(line, frames_read, true);
  result.bytes = tally.bytes();
  result.digest = tally.digest_hex();
}

}  // namespace

job_outcome encode_file(const std::string& input, const std::string& output, const settings& how, reporter& report,
                        full_disk on_full, file_result& result) noexcept {
  return run_reported(input, report, [&] { encode(input, output, how, report, result); }, on_full, &result.error);
}

}  // namespace zovik::command
