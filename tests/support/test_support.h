// Helpers shared by the test suites: byte files, temporary directories,
// in-memory streams and running the built programs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zovik::testing {

using bytes = std::vector<std::uint8_t>;

bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const bytes& content);
// The names of everything in `folder`, hidden files included.
std::set<std::string> files_in(const std::filesystem::path& folder);
// Whether `folder`'s file system makes files without a name, which an
// output is then written to until it is committed.
bool holds_unnamed_files(const std::filesystem::path& folder);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A stream over a copy of `content`, for reading (tmpfile-backed, so every
// stdio operation, seeks included, behaves as on a real file).
std::FILE* stream_with(const bytes& content);
// Everything written to `stream` so far (the stream stays usable).
bytes stream_content(std::FILE* stream);

// What a program run produced.
struct run_result {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
};

// Path of a built deliverable: "zovik401", "zovik402" or "zovik" (the
// command, in builds that have it); with ZOVIK_PROGRAMS_DIR set, the
// program of that name in that directory.
std::string program_path(const std::string& name);

// Runs `program` with `args` in directory `cwd`, standard input empty.
run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& cwd);

}  // namespace zovik::testing

namespace zovik::testing {

// Packs a string of '0' and '1' (other characters ignored) into bytes, first
// bit in bit 7, the last byte completed with 0 bits.
bytes from_bits(const std::string& bits);

// A canonical PCM WAVE file (44-byte header, written out field by field)
// holding `samples`: bytes for 1 to 8 bits, little-endian 16-bit words
// otherwise, channels interleaved as given.
bytes pcm_wave(const std::vector<int>& samples, std::uint32_t rate, unsigned channels, unsigned bits);

// The samples of an 8-bit mono file written by pcm_wave or by the decoder:
// the bytes behind the 44-byte header.
bytes wave_samples(const bytes& wave);

// Signal-to-noise ratio in dB of `decoded` against `reference`, both 8-bit
// values around 128.
double snr_db(const bytes& reference, const bytes& decoded);

}  // namespace zovik::testing
