// Drives the C interface with arbitrary bytes cut at arbitrary points: a
// decoder fed the pieces must write exactly what the one-call decoder writes
// for the whole, with the same status, and zovik_check must agree with both;
// the same bytes read as a WAVE file must encode alike in pieces and whole,
// and read alike from memory and in pieces from a callback.
//
// Input: 4 bytes that seed the piece sizes, then the stream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fuzz_support.h"
#include "zovik.h"

namespace {

namespace fuzz = zovik::fuzz;
using byte_vector = std::vector<unsigned char>;

int append(void* user, const unsigned char* bytes, size_t count) {
  auto& out = *static_cast<byte_vector*>(user);
  out.insert(out.end(), bytes, bytes + count);
  return 0;
}

// A status the library names has a text of its own.
bool is_known_status(int status) {
  return status <= 0 && std::strcmp(zovik_strerror(status), zovik_strerror(-1000)) != 0;
}

// Piece sizes from 1 to 300 bytes (or samples), drawn from the seed.
class pieces {
 public:
  explicit pieces(std::uint32_t seed) : random_(seed) {}
  std::size_t next(std::size_t left) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 300)(random_);
    return size < left ? size : left;
  }

 private:
  std::minstd_rand random_;
};

void check_decoding(const byte_vector& zk7, std::uint32_t seed) {
  unsigned char* whole = nullptr;
  size_t count = 0;
  const int whole_status = zovik_decode(zk7.data(), zk7.size(), &whole, &count, nullptr);
  fuzz::expect(is_known_status(whole_status), "a known status");

  byte_vector fed;
  int status = ZOVIK_OK;
  zovik_decoder* decoder = zovik_decoder_create(append, &fed, &status);
  fuzz::expect(decoder != nullptr, "a decoder");
  pieces split(seed);
  for (std::size_t at = 0; at < zk7.size() && status == ZOVIK_OK;) {
    const std::size_t size = split.next(zk7.size() - at);
    status = zovik_decoder_feed(decoder, zk7.data() + at, size);
    at += size;
  }
  if (status == ZOVIK_OK) status = zovik_decoder_finish(decoder);
  zovik_decoder_destroy(decoder);

  fuzz::expect(status == whole_status, "the same status fed in pieces");
  if (whole_status == ZOVIK_OK) {
    fuzz::expect(std::equal(fed.begin(), fed.end(), whole, whole + count), "the same samples");
    const int checked = zovik_check(zk7.data(), zk7.size(), nullptr);
    fuzz::expect(checked == ZOVIK_OK || checked == 1, "a stream that decodes checks");
  } else {
    fuzz::expect(fed.empty(), "a refused stream writes nothing");
    fuzz::expect(zovik_check(zk7.data(), zk7.size(), nullptr) == whole_status, "check refuses it alike");
  }
  zovik_free(whole);
}

void check_encoding(const byte_vector& wave, std::uint32_t seed) {
  unsigned char* samples = nullptr;
  size_t count = 0;
  zovik_wave_info info{};
  const int read = zovik_wave_read_all(wave.data(), wave.size(), &samples, &count, &info);
  fuzz::expect(is_known_status(read), "a known status");
  if (read != ZOVIK_OK) return;
  const unsigned window = 1 + seed % 256;
  const unsigned rate = info.sample_rate & 0xffff;
  unsigned char* zk7 = nullptr;
  size_t size = 0;
  if (rate == 0) {
    // No stream carries 0 Hz: both encoders refuse it, and leave nothing.
    fuzz::expect(zovik_encode(samples, count, rate, window, &zk7, &size) == ZOVIK_ERR_ARGUMENT && zk7 == nullptr &&
                     size == 0,
                 "0 Hz refused");
    int status = ZOVIK_OK;
    fuzz::expect(zovik_encoder_create(rate, window, 0, append, nullptr, &status) == nullptr &&
                     status == ZOVIK_ERR_ARGUMENT,
                 "no encoder at 0 Hz");
    zovik_free(samples);
    return;
  }
  fuzz::expect(zovik_encode(samples, count, rate, window, &zk7, &size) == ZOVIK_OK, "samples encode");

  byte_vector fed;
  int status = ZOVIK_OK;
  zovik_encoder* encoder = zovik_encoder_create(rate, window, static_cast<uint32_t>(count), append, &fed, &status);
  fuzz::expect(encoder != nullptr, "an encoder");
  pieces split(seed);
  for (std::size_t at = 0; at < count;) {
    const std::size_t piece = split.next(count - at);
    fuzz::expect(zovik_encoder_feed(encoder, samples + at, piece) == ZOVIK_OK, "pieces encode");
    at += piece;
  }
  fuzz::expect(zovik_encoder_finish(encoder, nullptr) == ZOVIK_OK, "the encoder finishes");
  zovik_encoder_destroy(encoder);
  fuzz::expect(std::equal(fed.begin(), fed.end(), zk7, zk7 + size), "the same stream in pieces");
  fuzz::expect(zovik_check(zk7, size, nullptr) == ZOVIK_OK, "an encoded stream is whole");
  zovik_free(zk7);
  zovik_free(samples);
}

// A WAVE file handed over in the seed's pieces, as a pipe would.
struct piped_wave {
  const byte_vector& bytes;
  pieces split;
  std::size_t at = 0;
};

long read_piped(void* user, unsigned char* into, size_t capacity) {
  auto& source = *static_cast<piped_wave*>(user);
  const std::size_t n = std::min(capacity, source.split.next(source.bytes.size() - source.at));
  std::copy(source.bytes.begin() + static_cast<std::ptrdiff_t>(source.at),
            source.bytes.begin() + static_cast<std::ptrdiff_t>(source.at + n), into);
  source.at += n;
  return static_cast<long>(n);
}

// Read in order in pieces, a WAVE file gives what it gives from memory.
void check_wave_in_pieces(const byte_vector& wave, std::uint32_t seed) {
  unsigned char* whole = nullptr;
  size_t count = 0;
  const int whole_status = zovik_wave_read_all(wave.data(), wave.size(), &whole, &count, nullptr);
  fuzz::expect(whole_status == ZOVIK_OK || (whole == nullptr && count == 0), "a refusal leaves no buffer");
  piped_wave source{wave, pieces(seed)};
  int status = ZOVIK_OK;
  zovik_wave_reader* reader = zovik_wave_open(read_piped, nullptr, &source, nullptr, &status);
  fuzz::expect(status == whole_status, "the same status in pieces");
  byte_vector read;
  pieces asks(seed + 1);
  unsigned char piece[300];
  for (size_t got = 1; reader && got > 0;) {
    fuzz::expect(zovik_wave_read(reader, piece, asks.next(sizeof piece), &got) == ZOVIK_OK, "pieces read");
    read.insert(read.end(), piece, piece + got);
  }
  zovik_wave_close(reader);
  fuzz::expect(std::equal(read.begin(), read.end(), whole, whole + count), "the same samples in pieces");
  zovik_free(whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t seed = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
                             std::uint32_t{data[3]} << 24;
  byte_vector stream(data + 4, data + size);
  check_encoding(stream, seed);
  check_wave_in_pieces(stream, seed);
  // The decoders write as many samples as the header declares, up to
  // 2^32 - 1: all but the low 12 bits of the count are cleared so that one
  // run writes at most 4095.
  if (stream.size() >= 14) {
    stream[11] &= 0x0f;
    stream[12] = stream[13] = 0;
  }
  check_decoding(stream, seed);
  return 0;
}
