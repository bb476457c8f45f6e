// Runs the whole program on arbitrary argument vectors. The input is split
// at zero bytes into the arguments after the program's name. The program
// works in a temporary directory of its own, which holds a few files to
// find: WAVE and .zk7 files, directories with those extensions, links to
// /dev/full and a link to an input. After each run the directory is put
// back as it was.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "frontend/run.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using byte_string = std::string;

// At most this many arguments after the program's name.
constexpr std::size_t max_arguments = 12;

fs::path work_dir;
// The regular files of the directory and what they hold.
std::map<std::string, byte_string> fixture_files;
// Every name the directory holds between runs.
std::vector<std::string> fixture_names;

void put_le(byte_string& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

// A canonical PCM WAVE file of `frames` frames of a sawtooth.
byte_string wave_file(std::uint32_t frames, unsigned channels, unsigned bits) {
  const unsigned sample_bytes = bits <= 8 ? 1 : 2;
  const std::uint32_t data_length = frames * channels * sample_bytes;
  byte_string wave = "RIFF";
  put_le(wave, 36 + data_length, 4);
  wave += "WAVEfmt ";
  put_le(wave, 16, 4);
  put_le(wave, 1, 2);
  put_le(wave, channels, 2);
  put_le(wave, 8000, 4);
  put_le(wave, 8000 * channels * sample_bytes, 4);
  put_le(wave, channels * sample_bytes, 2);
  put_le(wave, bits, 2);
  wave += "data";
  put_le(wave, data_length, 4);
  for (std::uint32_t i = 0; i < frames * channels; ++i)
    put_le(wave, sample_bytes == 1 ? (i * 7) % 256 : (i * 1531) % 65536, static_cast<int>(sample_bytes));
  return wave;
}

byte_string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return byte_string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_whole(const fs::path& path, const byte_string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  zovik::fuzz::expect(static_cast<bool>(out), "writing a fixture file");
}

int run_program(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  static char program_name[] = "zovik402";
  argv.push_back(program_name);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return zovik::run(static_cast<int>(argv.size() - 1), argv.data(), zovik::deliverable::zovik402);
}

// Removes whatever the last run created and restores any fixture it wrote.
void restore_directory() {
  for (const fs::directory_entry& entry : fs::directory_iterator(work_dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(fixture_names.begin(), fixture_names.end(), name) == fixture_names.end()) fs::remove_all(entry);
  }
  for (const auto& [name, content] : fixture_files)
    if (read_whole(work_dir / name) != content) write_whole(work_dir / name, content);
}

void remove_work_dir() {
  std::error_code ignored;
  fs::remove_all(work_dir, ignored);
}

// Makes the work directory and moves into it. Done on the first input, not
// at start-up: with -jobs the parent process runs no input, and its job logs
// must stay in the directory it was started in.
void prepare_work_dir() {
  std::string pattern = (fs::temp_directory_path() / "zovik-fuzz-XXXXXX").string();
  zovik::fuzz::expect(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  work_dir = pattern;
  std::atexit(remove_work_dir);
  zovik::fuzz::expect(chdir(work_dir.c_str()) == 0, "chdir into the work directory");

  write_whole("in.wav", wave_file(600, 1, 8));
  write_whole("st.wav", wave_file(200, 2, 16));
  zovik::fuzz::expect(run_program({"e", "-ws100", "in.wav", "in.zk7"}) == 0, "encoding the fixture");
  for (const char* name : {"in.wav", "st.wav", "in.zk7"}) fixture_files[name] = read_whole(name);
  fs::create_directory("folder.wav");
  fs::create_directory("folder.zk7");
  fs::create_symlink("/dev/full", "full.zk7");
  fs::create_symlink("/dev/full", "full.wav");
  fs::create_symlink("in.wav", "link.zk7");
  for (const fs::directory_entry& entry : fs::directory_iterator(work_dir))
    fixture_names.push_back(entry.path().filename().string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zovik::fuzz::quiet_standard_streams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = (prepare_work_dir(), true);
  (void)prepared;
  std::vector<std::string> arguments;
  if (size > 0) arguments.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0') {
      if (arguments.size() == max_arguments) break;
      arguments.emplace_back();
    } else {
      // No path separator, so every name stays inside the work directory.
      arguments.back().push_back(c == '/' ? '_' : c);
    }
  }
  const int status = run_program(arguments);
  zovik::fuzz::expect(status == 0 || status == 1, "the exit status is 0 or 1");
  restore_directory();
  return 0;
}
