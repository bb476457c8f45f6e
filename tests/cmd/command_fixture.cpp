/*
 * Builds repeatable samples and runs the programs in two temporary directories. Shell lines run in
 * dir_ beside the test's files, while the zovik402 helpers work in scratch_, so their in and out
 * files never show up when a test lists its directory.
 */
#include "command_fixture.h"

#include <cmath>
#include <stdexcept>

namespace zovik::testing {

std::vector<std::int64_t> with_low_bits(const std::vector<int>& samples, unsigned extra_bits) {
  std::vector<std::int64_t> wide;
  std::uint32_t noise = 99;
  for (int s : samples) {
    noise = noise * 1664525u + 1013904223u;
    // extra_bits must be 1 to 32. With 8, a sample of -3 becomes -768 plus 0 to 255, and shifting
    // right by 8 gives -3 again.
    wide.push_back(std::int64_t{s} * (std::int64_t{1} << extra_bits) + (noise >> (32 - extra_bits)));
  }
  return wide;
}

std::vector<int> test_signal(std::size_t count, int amplitude) {
  std::vector<int> samples;
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double t = static_cast<double>(i);
    // The noise term runs from -1000 to 999, so the default amplitude stays within about 19000,
    // inside 16 bits.
    const double value = amplitude * (0.6 * std::sin(t * 0.05) + 0.3 * std::sin(t * 0.71)) +
                         static_cast<int>(noise >> 20) % 2000 - 1000;
    samples.push_back(static_cast<int>(std::lround(value)));
  }
  return samples;
}

run_result command_test::shell(const std::string& line) {
  const std::string prefix = "ZOVIK='" + program_path("zovik") + "' ZOVIK402='" + program_path("zovik402") + "'; ";
  return run_program("/bin/sh", {"-c", prefix + line}, dir_.path());
}

bytes command_test::zovik402_encode(const bytes& wave, unsigned window) {
  write_file(scratch_ / "in.wav", wave);
  const run_result run = run_program(program_path("zovik402"),
                                     {"e", "-ws" + std::to_string(window), "in.wav", "out.zk7"}, scratch_.path());
  // Throwing here keeps an out.zk7 left by an earlier call from being returned as this result.
  if (run.status != 0) throw std::runtime_error("zovik402 e refused the file: " + run.err);
  return read_file(scratch_ / "out.zk7");
}

bytes command_test::zovik402_decode(const bytes& zk7) {
  write_file(scratch_ / "in.zk7", zk7);
  const run_result run = run_program(program_path("zovik402"), {"d", "in.zk7", "out.wav"}, scratch_.path());
  if (run.status != 0) throw std::runtime_error("zovik402 d refused the file: " + run.err);
  return read_file(scratch_ / "out.wav");
}

}  // namespace zovik::testing
