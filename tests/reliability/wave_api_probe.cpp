// Reads a WAVE file through libzovik twice, whole from memory and in pieces
// through a reader handle, for the allocation failure test. Allocates
// nothing itself, so that every allocation of the run is the library's.
// Exit status: 0 when both succeed, 3 when a call reported
// ZOVIK_ERR_NO_MEMORY, 1 for any other failure, 2 for a bad command line.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "zovik.h"

namespace {

unsigned char file[1 << 20];

struct view {
  size_t size;
  size_t at;
};

long read_view(void* user, unsigned char* into, size_t capacity) {
  auto* v = static_cast<view*>(user);
  const size_t n = v->size - v->at < capacity ? v->size - v->at : capacity;
  if (n > 0) std::memcpy(into, file + v->at, n);
  v->at += n;
  return static_cast<long>(n);
}

int outcome(int status) {
  if (status == ZOVIK_OK) return 0;
  return status == ZOVIK_ERR_NO_MEMORY ? 3 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 2;
  const ssize_t size = read(fd, file, sizeof file);
  close(fd);
  if (size <= 0) return 2;

  unsigned char* samples = nullptr;
  size_t count = 0;
  int status = zovik_wave_read_all(file, static_cast<size_t>(size), &samples, &count, nullptr);
  zovik_free(samples);
  if (status != ZOVIK_OK) return outcome(status);

  view v{static_cast<size_t>(size), 0};
  zovik_wave_reader* reader = zovik_wave_open(read_view, nullptr, &v, nullptr, &status);
  if (!reader) return outcome(status);
  unsigned char piece[100];
  size_t got = 1;
  while (status == ZOVIK_OK && got > 0) status = zovik_wave_read(reader, piece, sizeof piece, &got);
  zovik_wave_close(reader);
  return outcome(status);
}
