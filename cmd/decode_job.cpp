// Decoding one file into an 8-bit mono WAVE file with the canonical 44-byte
// header, as the two programs write it.
#include <cerrno>
#include <cstdio>
#include <vector>

#include "cmd/conversion_error.h"
#include "cmd/input_stream.h"
#include "cmd/jobs.h"
#include "lib/zovik.h"

namespace zovik::command {

namespace {

struct wave_sink {
  std::FILE* file;
  int error = 0;
  std::uint64_t written = 0;
};

extern "C" int write_samples(void* user, const unsigned char* bytes, size_t count) {
  auto& sink = *static_cast<wave_sink*>(user);
  if (std::fwrite(bytes, 1, count, sink.file) != count) {
    sink.error = errno != 0 ? errno : EIO;
    return 1;
  }
  sink.written += count;
  return 0;
}

class decoder_handle {
 public:
  decoder_handle(wave_sink& sink, unsigned threads) {
    int status = ZOVIK_OK;
    decoder_ = zovik_decoder_create(write_samples, &sink, &status);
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

void decode(const std::string& input, const std::string& output, const settings& how, reporter& report) {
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
  if (std::fwrite(header, 1, sizeof header, out.stream()) != sizeof header) fail_with_errno("write failed", errno, output);
  wave_sink sink{out.stream()};
  decoder_handle decoder(sink, how.threads_per_file());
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
      report.update_line(line, sink.written);
    }
    check(zovik_decoder_finish(decoder.get()));
    out.commit();
  } catch (...) {
    report.finish_line(line, sink.written, false);
    throw;
  }
  report.finish_line(line, sink.written, true);
}

}  // namespace

job_outcome decode_file(const std::string& input, const std::string& output, const settings& how, reporter& report,
                        full_disk on_full) noexcept {
  return run_reported(input, report, [&] { decode(input, output, how, report); }, on_full);
}

}  // namespace zovik::command
