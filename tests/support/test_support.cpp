/*
 * Moves bytes between files, stdio streams and child processes for the suites, and builds and
 * measures small PCM signals. run_program ties several helpers together: the child writes its
 * output into files in a temp_dir, the parent waits for it to end, slurp reads the files back, and
 * the directory goes when the function returns. pcm_wave puts a 44-byte header before the samples
 * and wave_samples cuts as much off again, which leaves the plain bytes that snr_db compares.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zovik::testing {

bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const bytes& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::set<std::string> files_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

bool holds_unnamed_files(const std::filesystem::path& folder) {
#if defined(O_TMPFILE)
  // With O_TMPFILE the path names the directory itself and the new file gets no entry in it, so
  // closing the descriptor is all the cleanup the trial needs.
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
#else
  static_cast<void>(folder);
  return false;
#endif
}

temp_dir::temp_dir() {
  // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string;
  // afterwards it holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "zovik-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

temp_dir::~temp_dir() {
  // With an error_code, remove_all reports a failed removal there instead of throwing out of a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::FILE* stream_with(const bytes& content) {
  std::FILE* stream = std::tmpfile();
  if (stream == nullptr) throw std::runtime_error("tmpfile failed");
  // An empty vector may have a null data pointer, so fwrite is skipped for it and the stream
  // simply stays empty.
  if (!content.empty() && std::fwrite(content.data(), 1, content.size(), stream) != content.size())
    throw std::runtime_error("tmpfile write failed");
  std::rewind(stream);
  return stream;
}

// Reads through the stream itself, then puts its position back, so a caller can go on writing
// where it stopped. The flush and rewind are also what stdio requires between writing and reading.
bytes stream_content(std::FILE* stream) {
  std::fflush(stream);
  long here = std::ftell(stream);
  std::rewind(stream);
  bytes content;
  // The int keeps a 0xFF byte (255) distinct from EOF, which a char could not.
  for (int c; (c = std::fgetc(stream)) != EOF;) content.push_back(static_cast<std::uint8_t>(c));
  std::clearerr(stream);
  std::fseek(stream, here, SEEK_SET);
  return content;
}

std::string program_path(const std::string& name) {
  // ZOVIK_PROGRAMS_DIR runs the suites against installed programs instead
  // of the ones built beside them (the packaging check sets /usr/bin).
  if (const char* installed = std::getenv("ZOVIK_PROGRAMS_DIR"); installed && *installed)
    return std::string(installed) + "/" + name;
  if (name == "zovik401") return ZOVIK401_PATH;
  if (name == "zovik402") return ZOVIK402_PATH;
#ifdef ZOVIK_COMMAND_PATH
  if (name == "zovik") return ZOVIK_COMMAND_PATH;
#endif
  // Also reached for "zovik" in builds without ZOVIK_COMMAND_PATH.
  throw std::runtime_error("no such program: " + name);
}

namespace {

std::string slurp(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  return text;
}

}  // namespace

run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& cwd) {
  // Files, unlike pipes, cannot fill up and block the child while the parent sits in waitpid.
  temp_dir capture;
  const std::string out_path = (capture / "stdout").string();
  const std::string err_path = (capture / "stderr").string();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit ends the child without flushing stdio buffers copied from the parent, which would
    // otherwise be written twice. A failed setup thus looks to the caller like status 127.
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // No PATH search takes place, and a relative program path is resolved against cwd, since chdir
    // has already happened. execv returns only on failure.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  run_result result;
  // The exit code is meaningful only after a normal exit; a child killed by a signal gives -1.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  int out_fd = open(out_path.c_str(), O_RDONLY);
  int err_fd = open(err_path.c_str(), O_RDONLY);
  result.out = slurp(out_fd);
  result.err = slurp(err_fd);
  close(out_fd);
  close(err_fd);
  return result;
}

}  // namespace zovik::testing

#include <cmath>

namespace zovik::testing {

bytes from_bits(const std::string& bits) {
  bytes packed;
  int filled = 0;
  for (char bit : bits) {
    if (bit != '0' && bit != '1') continue;
    if (filled % 8 == 0) packed.push_back(0);
    // For "101" the masks are 0x80, 0x40 and 0x20, which gives 0xA0; a ninth bit starts a new byte
    // at 0x80 again.
    if (bit == '1') packed.back() = static_cast<std::uint8_t>(packed.back() | 0x80 >> (filled % 8));
    ++filled;
  }
  return packed;
}

namespace {

void put_le(bytes& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

bytes pcm_wave(const std::vector<int>& samples, std::uint32_t rate, unsigned channels, unsigned bits) {
  const unsigned sample_bytes = bits <= 8 ? 1 : 2;
  const auto data_length = static_cast<std::uint32_t>(samples.size() * sample_bytes);
  bytes wave = {'R', 'I', 'F', 'F'};
  // The 36 counts what follows this field before the samples: 4 for the WAVE id, 24 for the fmt
  // chunk and 8 for the data chunk's header. Three 16-bit samples give 6 data bytes and a RIFF
  // length of 42.
  put_le(wave, 36 + data_length, 4);
  for (char c : std::string("WAVEfmt ")) wave.push_back(static_cast<std::uint8_t>(c));
  put_le(wave, 16, 4);
  put_le(wave, 1, 2);
  put_le(wave, channels, 2);
  put_le(wave, rate, 4);
  put_le(wave, rate * channels * sample_bytes, 4);
  put_le(wave, channels * sample_bytes, 2);
  put_le(wave, bits, 2);
  for (char c : std::string("data")) wave.push_back(static_cast<std::uint8_t>(c));
  put_le(wave, data_length, 4);
  // Negative samples wrap to two's complement and keep their low bytes: -2 in 16 bits is written
  // as FE FF.
  for (int sample : samples) put_le(wave, static_cast<std::uint32_t>(sample), static_cast<int>(sample_bytes));
  return wave;
}

bytes wave_samples(const bytes& wave) {
  if (wave.size() < 44) throw std::runtime_error("not a canonical WAVE file");
  return bytes(wave.begin() + 44, wave.end());
}

double snr_db(const bytes& reference, const bytes& decoded) {
  if (reference.size() != decoded.size()) throw std::runtime_error("lengths differ");
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const double r = reference[i] - 128.0;
    const double e = static_cast<double>(reference[i]) - decoded[i];
    signal += r * r;
    noise += e * e;
  }
  // Identical inputs, two empty ones included, would otherwise divide by zero. As an ordinary
  // case, {138, 118} against {137, 119} has signal 200 and noise 2, so 20 dB.
  if (noise == 0) return INFINITY;
  return 10 * std::log10(signal / noise);
}

}  // namespace zovik::testing
