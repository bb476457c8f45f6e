#include "command_fixture.h"

#include <cmath>
#include <stdexcept>

namespace zovik::testing {

namespace {

void put_le(bytes& out, std::uint64_t value, unsigned size) {
  for (unsigned i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void append(bytes& out, const bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

}  // namespace

bytes chunk(const std::string& id, const bytes& body) {
  bytes out = text(id);
  put_le(out, body.size(), 4);
  append(out, body);
  if (body.size() % 2 != 0) out.push_back(0);
  return out;
}

bytes little_endian(const std::vector<std::int64_t>& samples, unsigned bytes_each) {
  bytes out;
  for (std::int64_t s : samples) put_le(out, static_cast<std::uint64_t>(s), bytes_each);
  return out;
}

bytes wave_file(const wave_layout& layout) {
  const unsigned container = (layout.bits + 7) / 8;
  bytes fmt;
  put_le(fmt, layout.extensible ? 0xFFFE : layout.format_tag, 2);
  put_le(fmt, layout.channels, 2);
  put_le(fmt, layout.rate, 4);
  put_le(fmt, layout.rate * layout.channels * container, 4);
  put_le(fmt, layout.channels * container, 2);
  put_le(fmt, layout.bits, 2);
  if (layout.extensible) {
    put_le(fmt, 22, 2);             // extension size
    put_le(fmt, layout.bits, 2);    // valid bits
    put_le(fmt, 0, 4);              // channel mask
    put_le(fmt, layout.format_tag, 2);  // the GUID: tag, then the fixed rest
    append(fmt, {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  }
  bytes body = text("WAVE");
  append(body, chunk("fmt ", fmt));
  for (const bytes& c : layout.before) append(body, c);
  bytes data = chunk("data", layout.data);
  if (layout.data_length) {
    for (unsigned i = 0; i < 4; ++i) data[4 + i] = static_cast<std::uint8_t>(*layout.data_length >> (8 * i));
  }
  append(body, data);
  for (const bytes& c : layout.after) append(body, c);
  bytes file = text("RIFF");
  put_le(file, body.size(), 4);
  append(file, body);
  return file;
}

std::vector<int> test_signal(std::size_t count, int amplitude) {
  std::vector<int> samples;
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double t = static_cast<double>(i);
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
