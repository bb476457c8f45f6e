// Helpers for running the zovik command on WAVE files written byte by byte,
// and zovik402 on the same files for comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/wave_layout.h"

namespace zovik::testing {

// The 16-bit samples as wider integers whose top 16 bits they are, with
// arbitrary bits below: those are what the reduction throws away.
std::vector<std::int64_t> with_low_bits(const std::vector<int>& samples, unsigned extra_bits);

// A deterministic signal of `count` 16-bit samples: two tones and some noise.
std::vector<int> test_signal(std::size_t count, int amplitude = 20000);

class command_test : public ::testing::Test {
 protected:
  run_result zovik(const std::vector<std::string>& args) { return run_program(program_path("zovik"), args, dir_.path()); }
  // A shell command line run in the test's directory, with the programs'
  // paths in $ZOVIK and $ZOVIK402.
  run_result shell(const std::string& line);
  // What `zovik402 e -wsN` writes for `wave`.
  bytes zovik402_encode(const bytes& wave, unsigned window);
  // What `zovik402 d` writes for `zk7`.
  bytes zovik402_decode(const bytes& zk7);

  void put(const std::string& name, const bytes& content) { write_file(dir_ / name, content); }
  bytes get(const std::string& name) { return read_file(dir_ / name); }
  bool exists(const std::string& name) { return std::filesystem::exists(dir_ / name); }
  const temp_dir& dir() const { return dir_; }

 private:
  temp_dir dir_;
  temp_dir scratch_;
};

}  // namespace zovik::testing
