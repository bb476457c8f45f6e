// Decoding one file into an 8-bit mono WAVE file with the canonical 44-byte
// header, as the two programs write it. A stream that ends before its
// declared length is decoded as far as it goes and padded with silence, as
// the two programs do, but not silently: it is named with what it lacks,
// and with --strict it fails.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "cmd/byte_tally.h"
#include "cmd/conversion_error.h"
#include "cmd/input_stream.h"
#include "cmd/jobs.h"
#include "cmd/stream_ending.h"
#include "cmd/write_behind.h"
#include "lib/zovik.h"

namespace zovik::command {

namespace {

// Every byte of the output passes here, the WAVE header first.
struct wave_sink {
  bool write(const void* bytes, std::size_t count) {
    if (std::fwrite(bytes, 1, count, file) != count) {
      error = errno != 0 ? errno : EIO;
      return false;
    }
    tally.add(bytes, count);
    return true;
  }

  std::FILE* file;
  byte_tally& tally;
  int error = 0;
  std::uint64_t samples = 0;
};

// Where the decoder's samples go: to the file, or, when the file is decoded
// on several threads, to a thread that writes them behind the parse.
struct sample_output {
  wave_sink& sink;
  write_behind* behind;
};

extern "C" int write_samples(void* user, const unsigned char* bytes, size_t count) {
  auto& out = *static_cast<sample_output*>(user);
  if (!(out.behind ? out.behind->write(bytes, count) : out.sink.write(bytes, count))) return 1;
  out.sink.samples += count;
  return 0;
}

class decoder_handle {
 public:
  decoder_handle(sample_output& out, unsigned threads) {
    int status = ZOVIK_OK;
    decoder_ = zovik_decoder_create(write_samples, &out, &status);
    if (decoder_ == nullptr) throw conversion_error(std::string("cannot decode: ") + zovik_strerror(status));
    status = zovik_decoder_set_threads(decoder_, threads);
    if (status != ZOVIK_OK) {
      zovik_decoder_destroy(decoder_);
      throw conversion_error(std::string("cannot decode: ") + zovik_strerror(status));
    }
  }
  ~decoder_handle() { zovik_decoder_destroy(decoder_); }
  decoder_handle(const decoder_handle&) = delete;
  decoder_handle& operator=(const decoder_handle&) = delete;
  zovik_decoder* get() const { return decoder_; }

 private:
  zovik_decoder* decoder_;
};

// After a successful finish: nothing when the stream held every sample it
// declares; otherwise what it lacks, which --strict makes a failure.
std::string ending_problem(const zovik_decoder* decoder, const zovik_info& info, bool strict) {
  std::uint64_t decoded = 0;
  std::uint64_t blocks = 0;
  const int status = zovik_decoder_result(decoder, &decoded, &blocks);
  if (status < 0) throw conversion_error(std::string("cannot decode: ") + zovik_strerror(status));
  if (status == ZOVIK_OK) return {};
  const std::string lacking = "ends early: " + blocks_held_text(blocks, info);
  if (strict) throw conversion_error(lacking);
  return lacking + ", " + silence_added_text(decoded, info);
}

void decode(const std::string& input, const std::string& output, const settings& how, reporter& report,
            file_result& result) {
  input_stream in(input);
  std::vector<std::uint8_t> chunk(1 << 16);
  const std::size_t got = in.read(chunk.data(), ZOVIK_HEADER_SIZE);
  zovik_info info{};
  if (const int status = zovik_read_info(chunk.data(), got, &info); status != ZOVIK_OK)
    throw conversion_error(header_problem(status));
  if (output != "-") check_not_same_file(input, output);

  files::safe_output out = open_output(output, how.overwrite);
  unsigned char header[ZOVIK_WAVE_HEADER_SIZE];
  if (const int status = zovik_wave_header(info.sample_rate, info.samples, header); status != ZOVIK_OK)
    throw conversion_error(std::string("cannot decode: ") + zovik_strerror(status));
  byte_tally tally(how.checksums.has_value());
  wave_sink sink{out.stream(), tally};
  if (!sink.write(header, sizeof header)) fail_with_errno("write failed", sink.error, output);
  // Only a file on several threads has a writing thread: with several
  // files at once, each on one thread, the files keep every processor busy.
  std::unique_ptr<write_behind> behind;
  if (how.threads_per_file() != 1)
    behind = std::make_unique<write_behind>(
        [&sink](const std::uint8_t* bytes, std::size_t count) { return sink.write(bytes, count); });
  sample_output samples_out{sink, behind.get()};
  decoder_handle decoder(samples_out, how.threads_per_file());
  const int line = report.start_line(display_name(input), info.samples, info.sample_rate);
  const auto check = [&](int status) {
    if (status == ZOVIK_OK) return;
    if (status == ZOVIK_ERR_WRITE) fail_with_errno("write failed", sink.error, output);
    throw conversion_error(std::string("cannot decode: ") + zovik_strerror(status));
  };
  try {
    check(zovik_decoder_feed(decoder.get(), chunk.data(), got));
    for (std::size_t more; (more = in.read(chunk.data(), chunk.size())) > 0;) {
      check(zovik_decoder_feed(decoder.get(), chunk.data(), more));
      report.update_line(line, sink.samples);
    }
    check(zovik_decoder_finish(decoder.get()));
    if (behind && !behind->finish()) fail_with_errno("write failed", sink.error, output);
    result.warning = ending_problem(decoder.get(), info, how.strict);
    out.commit();
  } catch (...) {
    report.finish_line(line, sink.samples, false);
    throw;
  }
  if (!result.warning.empty()) report.warning(display_name(input), result.warning);
  report.finish_line(line, sink.samples, true);
  result.samples = info.samples;
  result.rate = info.sample_rate;
  result.bytes = tally.bytes();
  result.digest = tally.digest_hex();
}

}  // namespace

job_outcome decode_file(const std::string& input, const std::string& output, const settings& how, reporter& report,
                        full_disk on_full, file_result& result) noexcept {
  return run_reported(input, report, [&] { decode(input, output, how, report, result); }, on_full, &result.error);
}

}  // namespace zovik::command
