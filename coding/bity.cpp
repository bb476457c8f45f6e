#include "coding/bity.h"

namespace zovik {

namespace {
// The misuse messages, in code page 852 (0x88 is the Polish l with stroke,
// 0xA9 e with ogonek, 0xBE z with dot). The literals are split so that no
// letter after an escape can be taken as another hex digit.
constexpr char read_misuse_text[] = "B\x88\xa9" "dne u\xbe" "ycie bity.read()\n";
constexpr char write_misuse_text[] = "B\x88\xa9" "dne u\xbe" "ycie bity.write()\n";
}  // namespace

bity::~bity() {
  // The encoder relies on this to emit the last, partly filled byte of the
  // stream when its bit file goes out of scope.
  if (mode == 'w') flush();
}

int bity::attach(std::FILE* new_stream, const char* new_mode) {
  if (new_mode == nullptr || (new_mode[0] != 'r' && new_mode[0] != 'w')) return 0;
  stream = new_stream;
  mode = new_mode[0];
  return 1;
}

void bity::flush() {
  if (mode != 'w' || mask == 1) return;
  // The free low bits of `current` are still 0, which completes the byte.
  send_byte();
  mask = 1;
}

// A failed read ends the stream as the end of the file does: the bits after
// it are no more data, and a reader waiting for the end-of-file indicator
// alone would decode them for ever.
int bity::at_end() const { return stream != nullptr && (std::feof(stream) || std::ferror(stream)) ? 1 : 0; }

void bity::report_read_misuse() { std::fputs(read_misuse_text, stderr); }

void bity::report_write_misuse() { std::fputs(write_misuse_text, stderr); }

}  // namespace zovik
