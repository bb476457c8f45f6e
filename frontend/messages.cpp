/*
 * Prints the banner and the help, and carries the error texts of the front end to stderr. Whatever
 * goes to stderr is preceded by a flush of stdout, since the two are buffered separately and would
 * otherwise mix out of order in a shared log.
 */
#include "frontend/messages.h"

namespace zovik {

namespace {

constexpr const char* usage_text =
    "ZOVIK is a lossy audio compressor/decompressor.\n"
    "Usage:\n"
    "  zovik [e|d] {options} <in_file> <out_file>\n"
    "     e - encode, compress .wav -> .zk3\n"
    "     d - decode, decompress .zk3 -> .wav\n"
    "     h - this text\n"
    "  options for encoding:\n"
    "    -ws<N>  DCT window size (1..256, fast DCT & ICDT only for 256)\n";

constexpr const char* author_line = "Written by the ZOVIK developers.\n";

}  // namespace

void print_banner(deliverable which) {
  if (which == deliverable::zovik401) {
    std::fputs("ZOVIK - 8-bit mono WAVE files compressor/decompressor for >=XT PCs\n", stdout);
    std::fputs(author_line, stdout);
    std::fputs("Type ZOVIK401 h for a short help.\n", stdout);
  } else {
    std::fputs("ZOVIK - 8-bit mono WAVE files compressor/decompressor for >=386 PCs\n", stdout);
    std::fputs(author_line, stdout);
    std::fputs("Type ZOVIK402 h for a short help.\n", stdout);
  }
}

void print_usage(std::FILE* stream) {
  if (stream != stdout) std::fflush(stdout);
  std::fprintf(stream, "%s", usage_text);
}

// fputs prints a "%" in the text as it stands, so a text with a conversion belongs to the
// overloads below.
void report(const char* text) {
  std::fflush(stdout);
  std::fputs(text, stderr);
}

// `format` must hold exactly one %s.
void report(const char* format, const char* name) {
  std::fflush(stdout);
  std::fprintf(stderr, format, name);
}

// `format` must hold one int conversion such as %d; window_announcement, with its %4.0f, needs a
// double and does not fit here.
void report(const char* format, int value) {
  std::fflush(stdout);
  std::fprintf(stderr, format, value);
}

}  // namespace zovik
