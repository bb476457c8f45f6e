#include "frontend/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/stream_header.h"
#include "files/file_error.h"
#include "files/interrupt_cleanup.h"
#include "files/process_start.h"
#include "files/safe_output.h"
#include "files/same_file.h"
#include "frontend/args.h"
#include "common/le_bytes.h"
#include "frontend/codec_texts.h"
#include "frontend/file_streams.h"
#include "frontend/file_names.h"
#include "frontend/writeback_sink.h"
#include "frontend/progress_display.h"
#include "frontend/window_setting.h"

namespace zovik {

namespace {

enum class mode { encode, decode };

constexpr int success_status = 0;
constexpr int failure_status = 1;

bool wants_help(std::int16_t argc, const char* const* argv) {
  if (argc < 4) return true;
  return argv[1][0] == 'h' || argv[1][0] == 'H';
}

// The mode letter is looked up as a substring of "e d": offsets 0 and 1
// encode, offset 2 decodes. Returns false for anything that is not there.
bool read_mode(std::string letter, mode& chosen) {
  for (char& c : letter)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::size_t offset = std::string_view("e d").find(letter);
  if (offset == std::string_view::npos) return false;
  chosen = offset / 2 == 0 ? mode::encode : mode::decode;
  return true;
}

enum class names_found { both, missing, too_many };

struct file_names {
  std::string input;
  std::string output;
};

// Finds the two file names and gives them their default extensions. The
// names are taken whole from the command line, however long they are. A
// third plain argument is refused: it is what a shell pattern matching
// several files gives, and the second of them would be overwritten.
names_found find_file_names(std::int16_t argc, const char* const* argv, mode chosen, file_names& names) {
  const std::int16_t input_index = find_argument(2, argc, argv);
  if (input_index < 0) return names_found::missing;
  const std::int16_t output_index = find_argument(static_cast<std::int16_t>(input_index + 1), argc, argv);
  if (output_index < 0) return names_found::missing;
  if (find_argument(static_cast<std::int16_t>(output_index + 1), argc, argv) >= 0) return names_found::too_many;
  names.input = argv[input_index];
  names.output = argv[output_index];
  const bool encoding = chosen == mode::encode;
  set_default_extension(names.input, encoding ? "wav" : "zk7");
  set_default_extension(names.output, encoding ? "zk7" : "wav");
  return names_found::both;
}

bool is_directory(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// The input file, closed when the run ends. It is read through its
// descriptor alone.
class input_file {
 public:
  ~input_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open(const std::string& name) {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && is_directory(fd_)) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) source_.emplace(fd_);
    return fd_ >= 0;
  }
  int descriptor() const { return fd_; }
  byte_source& source() { return *source_; }
  // Closes the file; false when a read of it failed (rather than ended).
  bool close() {
    const bool read = !source_->failed();
    ::close(fd_);
    fd_ = -1;
    return read;
  }

 private:
  int fd_ = -1;
  std::optional<descriptor_source> source_;
};

// Opens both files; on failure prints why. Nothing is created or changed
// when the input cannot be opened or is the output under another name.
// Every reason an output cannot be had, a link not followed among them,
// is the one failure to open it.
bool open_files(const file_names& names, input_file& input, std::optional<files::safe_output>& output) {
  if (!input.open(names.input)) {
    report(input_open_message, names.input.c_str());
    return false;
  }
  if (files::is_same_file(input.descriptor(), names.output)) {
    report(same_file_message, names.input.c_str());
    return false;
  }
  try {
    output.emplace(names.output, files::existing_file::replace);
  } catch (const files::file_error&) {
    report(output_open_message, names.output.c_str());
    return false;
  }
  return true;
}

// Moves the output into place; false when anything written was lost.
bool commit(files::safe_output& output) {
  try {
    output.commit();
    return true;
  } catch (const files::file_error&) {
    return false;
  }
}

// A stream header declares the frames the WAVE header promised; when the
// input held fewer, the count is made the true one, so that the stream
// decodes to what was really there and not to a tail of silence. A device
// or FIFO output cannot be rewritten and keeps the promised count.
bool settle_sample_count(const encode_outcome& outcome, files::safe_output& output) {
  if (outcome.frames_read >= outcome.declared_frames || !output.seekable()) return true;
  std::uint8_t count[4];
  put_u32le(count, static_cast<std::uint32_t>(outcome.frames_read));
  try {
    output.write_at(stream_sample_count_offset, count, sizeof count);
    return true;
  } catch (const files::file_error&) {
    return false;
  }
}

bool run_codec(mode chosen, std::int16_t argc, const char* const* argv, input_file& input, files::safe_output& output) {
  if (chosen == mode::encode) {
    const std::uint16_t n = window_size_from_arguments(argc, argv);
    std::printf(window_announcement, static_cast<double>(n));
    std::fputs(compressing_message, stdout);
    progress_display progress(samples_processed_heading);
    writeback_sink sink(output);
    const encode_outcome outcome = encode(input.source(), sink, n, progress);
    report_codec_failure(outcome.status, n);
    return outcome.status == codec_status::ok && settle_sample_count(outcome, output);
  }
  // A stream carries its own window size; extra arguments change nothing.
  if (argc != 4) report(parameter_count_message);
  std::fputs(decompressing_message, stdout);
  progress_display progress(samples_generated_heading);
  writeback_sink sink(output);
  const decode_outcome outcome = decode(input.source(), sink, progress);
  report_codec_failure(outcome.status, outcome.window_size);
  return outcome.status == codec_status::ok;
}

// Readies the process for its files, and for an interrupt that must not
// leave a temporary file behind.
void prepare_process() {
  files::prepare_process();
  files::install_interrupt_cleanup();
}

int usage_failure(const char* message) {
  report(message);
  print_usage(stderr);
  return failure_status;
}

int run_program(int argc, char** argv, deliverable which) {
  const auto count = static_cast<std::int16_t>(std::min(argc, INT16_MAX));
  const char* const* arguments = argv;

  print_banner(which);
  if (wants_help(count, arguments)) {
    print_usage(stdout);
    return failure_status;
  }
  mode chosen{};
  if (!read_mode(arguments[1], chosen)) return usage_failure(bad_parameter_message);
  file_names names;
  switch (find_file_names(count, arguments, chosen, names)) {
    case names_found::missing: return usage_failure(no_files_message);
    case names_found::too_many: return usage_failure(too_many_names_message);
    case names_found::both: break;
  }
  input_file input;
  std::optional<files::safe_output> output;
  if (!open_files(names, input, output)) return failure_status;

  const bool finished = run_codec(chosen, count, arguments, input, *output);
  std::fputs(done_message, stdout);
  // The input source records a failed read; the output stream's error
  // indicator, checked as it is committed, records a lost write.
  const bool read = input.close();
  const bool written = finished && read ? commit(*output) : output->discard();
  if (!read) report(read_error_message);
  if (!written) report(write_error_message);
  return finished && read && written ? success_status : failure_status;
}

}  // namespace

int run(int argc, char** argv, deliverable which) {
  prepare_process();
  try {
    return run_program(argc, argv, which);
  } catch (const std::bad_alloc&) {
    // The output, if one was begun, has been discarded on the way here.
    report(no_memory_message);
    return failure_status;
  }
}

}  // namespace zovik
