// Encodes a short input through libzovik's one-call encoders (the tuned one
// holds it whole and codes it again at finish) and decodes the stream back,
// whole and through a push decoder, for the allocation failure test.
// Allocates nothing itself, so that every allocation of the run is the
// library's. Exit status: 0 when every call succeeds, 3 when one reported
// ZOVIK_ERR_NO_MEMORY, 1 for any other failure. On success it prints the
// tuned stream's size and a hash of its bytes: a stream that depended on
// how much memory there was would show as another line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "zovik.h"

namespace {

// Shorter than the tuned encoder's look-ahead, so that it all happens in
// zovik_encoder_finish.
constexpr size_t input_size = 6000;
unsigned char input[input_size];

int outcome(int status) {
  if (status == ZOVIK_OK) return 0;
  return status == ZOVIK_ERR_NO_MEMORY ? 3 : 1;
}

int ignore(void*, const unsigned char*, size_t) { return 0; }

// FNV-1a, written into a stack buffer and out with write(2), which
// allocate nothing.
void print_stream(const unsigned char* zk7, size_t size) {
  unsigned long long hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ zk7[i]) * 1099511628211ull;
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%zu %016llx\n", size, hash);
  if (length > 0 && write(STDOUT_FILENO, line, static_cast<size_t>(length)) < 0) std::exit(1);
}

int decode_both_ways(const unsigned char* zk7, size_t size) {
  unsigned char* samples = nullptr;
  size_t count = 0;
  int status = zovik_decode(zk7, size, &samples, &count, nullptr);
  zovik_free(samples);
  if (status != ZOVIK_OK) return status;
  zovik_decoder* decoder = zovik_decoder_create(ignore, nullptr, &status);
  if (!decoder) return status;
  status = zovik_decoder_feed(decoder, zk7, size);
  if (status == ZOVIK_OK) status = zovik_decoder_finish(decoder);
  zovik_decoder_destroy(decoder);
  return status;
}

}  // namespace

int main() {
  // A rising and falling tone with some roughness, so that every block
  // holds tokens of several kinds.
  for (size_t i = 0; i < input_size; ++i) input[i] = static_cast<unsigned char>(128 + (i * 7 % 90) - 45 + (i % 3));
  unsigned char* zk7 = nullptr;
  size_t size = 0;
  int status = zovik_encode_tuned(input, input_size, 8000, nullptr, &zk7, &size);
  if (status == ZOVIK_OK) print_stream(zk7, size);
  zovik_free(zk7);
  if (status != ZOVIK_OK) return outcome(status);
  status = zovik_encode(input, input_size, 8000, 256, &zk7, &size);
  if (status != ZOVIK_OK) return outcome(status);
  status = decode_both_ways(zk7, size);
  zovik_free(zk7);
  return outcome(status);
}
