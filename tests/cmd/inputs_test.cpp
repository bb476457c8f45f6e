// Files zovik402 refuses or reads differently, which the command reads:
// each is encoded to the stream zovik402 writes for a plain 16-bit (or
// 8-bit) file holding the same sound, which the test works out itself.
#include <cmath>
#include <cstring>

#include "command_fixture.h"

namespace zovik::testing {
namespace {

std::vector<std::int64_t> widened(const std::vector<int>& samples) {
  return std::vector<std::int64_t>(samples.begin(), samples.end());
}

bytes floats(const std::vector<double>& values) {
  bytes out;
  for (double v : values) {
    const float f = static_cast<float>(v);
    std::uint32_t raw;
    std::memcpy(&raw, &f, sizeof raw);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(raw >> (8 * i)));
  }
  return out;
}

struct readable_case {
  const char* name;
  bytes file;
  bytes equivalent;  // a file zovik402 reads that holds the same sound
};

std::vector<readable_case> readable_cases() {
  const std::vector<int> signal = test_signal(2500);
  const bytes plain = pcm_wave(signal, 8000, 1, 16);
  std::vector<readable_case> cases;
  const auto layout = [&] {
    wave_layout l;
    l.data = little_endian(widened(signal), 2);
    return l;
  };
  const bytes list = chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0, 's', 'o', 'x', '!', 0, 0});
  const bytes fact = chunk("fact", {0xC4, 0x09, 0, 0});

  wave_layout before = layout();
  before.before = {list, fact};
  cases.push_back({"LIST and fact chunks before the data", wave_file(before), plain});
  wave_layout after = layout();
  after.after = {list, chunk("id3 ", bytes(33, 0xEE))};
  cases.push_back({"chunks behind the data, not read as samples", wave_file(after), plain});
  for (std::uint32_t unknown : {0u, 0xFFFFFFFFu}) {
    wave_layout streamed = layout();
    streamed.data_length = unknown;
    cases.push_back({unknown == 0 ? "data length 0" : "data length 0xFFFFFFFF", wave_file(streamed), plain});
  }
  wave_layout extensible = layout();
  extensible.extensible = true;
  cases.push_back({"extensible 16-bit", wave_file(extensible), plain});

  for (unsigned bits : {24u, 32u}) {
    wave_layout wide = layout();
    wide.bits = bits;
    wide.data = little_endian(with_low_bits(signal, bits - 16), bits / 8);
    cases.push_back({bits == 24 ? "24-bit" : "32-bit", wave_file(wide), plain});
  }
  // Floats that are 16-bit samples over 32768 exactly; beyond full scale
  // they are clipped to the 16-bit range.
  std::vector<double> scaled;
  for (int s : signal) scaled.push_back(s / 32768.0);
  std::vector<int> clipped = signal;
  for (std::size_t i = 0; i < 40; ++i) {
    scaled[i * 50] = i % 2 == 0 ? 1.75 : -3.0;
    clipped[i * 50] = i % 2 == 0 ? 32767 : -32768;
  }
  wave_layout float32 = layout();
  float32.format_tag = 3;
  float32.bits = 32;
  float32.data = floats(scaled);
  cases.push_back({"32-bit float, some beyond full scale", wave_file(float32), pcm_wave(clipped, 8000, 1, 16)});
  wave_layout float_extensible = float32;
  float_extensible.extensible = true;
  cases.push_back({"extensible float", wave_file(float_extensible), pcm_wave(clipped, 8000, 1, 16)});

  // Three channels average as two do: the sum divided by the count,
  // truncated toward zero, before the reduction to 8 bits.
  std::vector<int> three;
  std::vector<int> averaged;
  for (std::size_t i = 0; i + 2 < signal.size(); i += 3) {
    three.insert(three.end(), {signal[i], signal[i + 1], -signal[i + 2]});
    averaged.push_back((signal[i] + signal[i + 1] - signal[i + 2]) / 3);
  }
  wave_layout surround = layout();
  surround.channels = 3;
  surround.data = little_endian(widened(three), 2);
  cases.push_back({"three channels", wave_file(surround), pcm_wave(averaged, 8000, 1, 16)});
  // With bytes, the average rounds down, as 8-bit stereo does.
  std::vector<int> bytes4;
  std::vector<int> bytes_averaged;
  for (std::size_t i = 0; i + 3 < signal.size(); i += 4) {
    int sum = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      const int b = (signal[i + c] / 256 + 128 + static_cast<int>(c) * 37) % 256;
      bytes4.push_back(b);
      sum += b;
    }
    bytes_averaged.push_back(sum / 4);
  }
  wave_layout quad = layout();
  quad.channels = 4;
  quad.bits = 8;
  quad.data = little_endian(widened(bytes4), 1);
  cases.push_back({"four channels of bytes", wave_file(quad), pcm_wave(bytes_averaged, 8000, 1, 8)});
  return cases;
}

TEST_F(command_test, WaveLayoutsZovik402RefusesEncodeAsTheirPlainEquivalent) {
  for (const readable_case& input : readable_cases()) {
    SCOPED_TRACE(input.name);
    put("in.wav", input.file);
    const run_result run = zovik({"encode", "-q", "-f", "-w", "100", "in.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(get("in.zk7"), zovik402_encode(input.equivalent, 100));
  }
}

TEST_F(command_test, StreamedWaveFromAPipeIsReadToItsEnd) {
  wave_layout streamed;
  streamed.data = little_endian(widened(test_signal(3000)), 2);
  streamed.data_length = 0xFFFFFFFFu;
  put("streamed.wav", wave_file(streamed));
  const run_result run = shell("cat streamed.wav | $ZOVIK encode - >out.zk7");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(get("out.zk7"), zovik402_encode(pcm_wave(test_signal(3000), 8000, 1, 16), 256));
}

// Formats the project does not read itself come through libsndfile; made
// here by flac and sox from a 16-bit file, losslessly.
TEST_F(command_test, FlacAndAiffFilesEncodeAsTheWaveFileTheyWereMadeFrom) {
  const bytes wave = pcm_wave(test_signal(6000), 16000, 2, 16);
  put("source.wav", wave);
  const run_result made = shell("flac -s -o take.flac source.wav && sox source.wav take.aiff");
  ASSERT_EQ(made.status, 0) << made.err;
  const bytes expected = zovik402_encode(wave, 256);
  for (const char* name : {"take.flac", "take.aiff"}) {
    SCOPED_TRACE(name);
    const run_result run = zovik({"encode", "-q", name});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(get(std::string(name).substr(0, 4) + ".zk7"), expected);
    std::filesystem::remove(dir() / "take.zk7");
  }
  // A FLAC stream on standard input, which libsndfile gets as a copy.
  const run_result piped = shell("cat take.flac | $ZOVIK encode - >piped.zk7");
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(get("piped.zk7"), expected);
}

// Ogg Vorbis is lossy, so what it encodes to is judged by what that decodes
// to: the rate and the length of the WAVE file it was made from, and samples
// close to the ones that file gives.
TEST_F(command_test, AnOggVorbisFileEncodesCloseToTheWaveFileItWasMadeFrom) {
  const bytes wave = pcm_wave(test_signal(16000), 16000, 1, 16);
  put("source.wav", wave);
  const run_result made = shell("sox source.wav take.ogg");
  ASSERT_EQ(made.status, 0) << made.err;
  const run_result run = zovik({"encode", "-q", "take.ogg"});
  ASSERT_EQ(run.status, 0) << run.err;
  const bytes zk7 = get("take.zk7");
  const bytes reference = zovik402_encode(wave, 256);
  ASSERT_GE(zk7.size(), 18u);
  // Bytes 8 to 13 of the header: the rate and the sample count.
  EXPECT_TRUE(std::equal(zk7.begin() + 8, zk7.begin() + 14, reference.begin() + 8));
  const bytes through_ogg = wave_samples(zovik402_decode(zk7));
  const bytes direct = wave_samples(zovik402_decode(reference));
  ASSERT_EQ(through_ogg.size(), direct.size());
  // Vorbis at sox's default quality keeps about 22 dB here; samples read at
  // the wrong scale, rate or sign, or as silence, come out near 0 dB or below.
  EXPECT_GT(snr_db(direct, through_ogg), 15.0);
}

TEST_F(command_test, FilesNoReaderKnowsAreRefusedWithTheirName) {
  put("notes.wav", bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  wave_layout forty_bit;
  forty_bit.bits = 40;
  put("wide.wav", wave_file(forty_bit));
  const run_result run = zovik({"encode", "-q", "notes.wav", "wide.wav"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zovik: notes.wav: not a sound file"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("zovik: wide.wav: PCM samples of 40 bits are not supported"), std::string::npos) << run.err;
  EXPECT_FALSE(exists("notes.zk7"));
  EXPECT_FALSE(exists("wide.zk7"));
}

}  // namespace
}  // namespace zovik::testing
