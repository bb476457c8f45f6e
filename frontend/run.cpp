#include "frontend/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "frontend/args.h"
#include "frontend/file_names.h"
#include "frontend/program_state.h"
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

struct file_names {
  std::string input;
  std::string output;
};

// Finds the two file names and gives them their default extensions. The
// names are taken whole from the command line, however long they are.
bool find_file_names(std::int16_t argc, const char* const* argv, mode chosen, file_names& names) {
  char copy[argument_copy_size];
  const std::int16_t input_index = find_argument(2, copy, argc, argv);
  if (input_index < 0) return false;
  const std::int16_t output_index = find_argument(static_cast<std::int16_t>(input_index + 1), copy, argc, argv);
  if (output_index < 0) return false;
  names.input = argv[input_index];
  names.output = argv[output_index];
  const bool encoding = chosen == mode::encode;
  set_default_extension(names.input, encoding ? "wav" : "zk7");
  set_default_extension(names.output, encoding ? "zk7" : "wav");
  return true;
}

bool is_directory(std::FILE* stream) {
  struct stat info {};
  return fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode);
}

// True when `output_name` (symbolic links followed) is the file open as
// `input`: opening it for writing would empty the input.
bool is_same_file(std::FILE* input, const std::string& output_name) {
  struct stat input_info {};
  struct stat output_info {};
  if (fstat(fileno(input), &input_info) != 0 || stat(output_name.c_str(), &output_info) != 0) return false;
  return input_info.st_dev == output_info.st_dev && input_info.st_ino == output_info.st_ino;
}

// Opens in_file and out_file; on failure prints why and closes what it opened.
bool open_files(const file_names& names) {
  in_file = std::fopen(names.input.c_str(), "rb");
  if (in_file != nullptr && is_directory(in_file)) {
    std::fclose(in_file);
    in_file = nullptr;
  }
  if (in_file == nullptr) {
    std::fprintf(stderr, input_open_message, names.input.c_str());
    return false;
  }
  if (is_same_file(in_file, names.output)) {
    std::fprintf(stderr, same_file_message, names.input.c_str());
  } else {
    out_file = std::fopen(names.output.c_str(), "wb");
    if (out_file != nullptr) return true;
    std::fprintf(stderr, output_open_message, names.output.c_str());
  }
  std::fclose(in_file);
  in_file = nullptr;
  return false;
}

// Closes both files and reports a failed read or write; false after one.
// Every transfer went through the streams' buffers, so their error
// indicators (and, for out_file, the final flush) tell whether the input was
// read as far as the codec asked and whether anything written was lost.
bool close_files() {
  const bool read = std::ferror(in_file) == 0;
  std::fclose(in_file);
  bool written = std::ferror(out_file) == 0;
  if (std::fclose(out_file) != 0) written = false;
  in_file = nullptr;
  out_file = nullptr;
  if (!read) std::fputs(read_error_message, stderr);
  if (!written) std::fputs(write_error_message, stderr);
  return read && written;
}

// Readies the process for its files. Descriptors 0 to 2 that the caller left
// closed are opened on /dev/null: otherwise the files opened later would take
// their numbers, and the progress text printed on standard output would land
// in the output file. A write beyond the file size limit is made to fail like
// any other write, and so be reported, rather than to end the process.
void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);  // takes the lowest free number
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int usage_failure(const char* message) {
  std::fputs(message, stderr);
  print_usage(stderr);
  return failure_status;
}

}  // namespace

int run(int argc, char** argv, deliverable which) {
  const auto count = static_cast<std::int16_t>(std::min(argc, INT16_MAX));
  const char* const* arguments = argv;

  prepare_process();
  print_banner(which);
  if (wants_help(count, arguments)) {
    print_usage(stdout);
    return failure_status;
  }
  mode chosen{};
  if (!read_mode(arguments[1], chosen)) return usage_failure(bad_parameter_message);
  file_names names;
  if (!find_file_names(count, arguments, chosen, names)) return usage_failure(no_files_message);
  if (!open_files(names)) return failure_status;

  std::int16_t finished = 0;
  if (chosen == mode::encode) {
    window_size = window_size_from_arguments(count, arguments);
    std::printf(window_announcement, static_cast<double>(window_size));
    std::fputs(compressing_message, stdout);
    finished = encode();
  } else {
    // A stream carries its own window size; extra arguments change nothing.
    if (count != 4) std::fputs(parameter_count_message, stderr);
    std::fputs(decompressing_message, stdout);
    finished = decode();
  }

  std::fputs(done_message, stdout);
  if (!close_files()) return failure_status;
  return finished == 1 ? success_status : failure_status;
}

}  // namespace zovik
