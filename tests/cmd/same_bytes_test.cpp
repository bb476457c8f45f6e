// For every WAVE file zovik402 accepts, with nothing behind its data and a
// length field other than 0, the command writes the stream zovik402 writes;
// and it decodes every stream, damaged or not, to zovik402's WAVE file.
#include "command_fixture.h"

namespace zovik::testing {
namespace {

struct accepted_input {
  const char* name;
  bytes wave;
};

std::vector<accepted_input> accepted_inputs() {
  const std::vector<int> signal = test_signal(3000);
  std::vector<int> bytes8;
  for (int s : signal) bytes8.push_back(s / 256 + 128);
  std::vector<int> nibbles;
  for (int s : bytes8) nibbles.push_back(s & 0xF0);
  std::vector<int> words12;
  for (int s : signal) words12.push_back(s / 16 * 16);
  // 101 data bytes of 16-bit mono: 50 frames and a byte of a frame cut short.
  bytes odd_length = pcm_wave(std::vector<int>(signal.begin(), signal.begin() + 51), 8000, 1, 16);
  odd_length.pop_back();
  odd_length[40] = 101;
  odd_length[4] = static_cast<std::uint8_t>(odd_length[4] - 1);
  // An fmt chunk of 18 bytes: the data chunk header stands at offset 38.
  wave_layout fmt18;
  fmt18.bits = 8;
  fmt18.data = little_endian(std::vector<std::int64_t>(bytes8.begin(), bytes8.end()), 1);
  bytes with_extension = wave_file(fmt18);
  with_extension.insert(with_extension.begin() + 36, {0, 0});
  with_extension[16] = 18;
  with_extension[4] = static_cast<std::uint8_t>(with_extension[4] + 2);
  return {{"8-bit mono", pcm_wave(bytes8, 11025, 1, 8)},
          {"8-bit stereo", pcm_wave(std::vector<int>(bytes8.begin(), bytes8.end()), 22050, 2, 8)},
          {"16-bit mono", pcm_wave(signal, 8000, 1, 16)},
          {"16-bit stereo", pcm_wave(signal, 44100, 2, 16)},
          {"4-bit mono", pcm_wave(nibbles, 8000, 1, 4)},
          {"12-bit mono", pcm_wave(words12, 16000, 1, 12)},
          {"odd data length", odd_length},
          {"fmt of 18 bytes", with_extension}};
}

TEST_F(command_test, EncodingGivesZovik402sBytesForEveryAcceptedLayoutAndWindow) {
  for (const accepted_input& input : accepted_inputs()) {
    put("in.wav", input.wave);
    for (unsigned window : {1u, 37u, 100u, 255u, 256u}) {
      SCOPED_TRACE(std::string(input.name) + ", window " + std::to_string(window));
      const run_result run = zovik({"encode", "-q", "-f", "-w", std::to_string(window), "in.wav"});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(get("in.zk7"), zovik402_encode(input.wave, window));
    }
  }
}

TEST_F(command_test, DecodingGivesZovik402sWaveFileForIntactCutAndDamagedStreams) {
  const bytes whole = zovik402_encode(pcm_wave(test_signal(5000), 8000, 1, 16), 100);
  ASSERT_GT(whole.size(), 200u);
  std::vector<std::pair<std::string, bytes>> streams = {{"intact", whole}};
  for (std::size_t cut : {std::size_t{18}, std::size_t{41}, whole.size() / 2, whole.size() - 1})
    streams.emplace_back("cut at " + std::to_string(cut), bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
  bytes flipped = whole;
  for (std::size_t i = 18; i < flipped.size(); i += 97) flipped[i] ^= 0xFF;
  streams.emplace_back("bytes inverted", flipped);
  bytes longer = whole;
  longer.insert(longer.end(), 40, 0x5A);
  streams.emplace_back("bytes behind the last block", longer);
  for (const auto& [name, zk7] : streams) {
    SCOPED_TRACE(name);
    put("in.zk7", zk7);
    const run_result run = zovik({"decode", "-q", "-f", "in.zk7"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(get("in.wav"), zovik402_decode(zk7));
  }
}

TEST_F(command_test, StandardInputAndOutputMakeAPipelineWithZovik402sBytes) {
  const bytes wave = pcm_wave(test_signal(4000), 11025, 2, 16);
  put("in.wav", wave);
  const run_result run = shell("$ZOVIK encode -w 64 - <in.wav >piped.zk7 && $ZOVIK decode - <piped.zk7 | cat >piped.wav");
  ASSERT_EQ(run.status, 0) << run.err;
  const bytes expected = zovik402_encode(wave, 64);
  EXPECT_EQ(get("piped.zk7"), expected);
  EXPECT_EQ(get("piped.wav"), zovik402_decode(expected));
  // Through a pipe on both sides, where no header can be written over.
  const run_result both = shell("cat in.wav | $ZOVIK encode -w 64 - | cat >twice.zk7");
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(get("twice.zk7"), expected);
}

}  // namespace
}  // namespace zovik::testing
