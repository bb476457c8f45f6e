#include "cmd/terminal_width.h"

#include <locale.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <wchar.h>

#include <atomic>
#include <mutex>

namespace zovik::command {

namespace {

// Set by the signal handler, so only what is safe there: a lock-free atomic.
std::atomic<bool> resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_resize(int) { resized.store(true, std::memory_order_relaxed); }

// wcwidth answers by the thread's locale, which in a program that never
// calls setlocale knows no character beyond ASCII; the thread takes a
// UTF-8 one for the question only.
int columns_of(char32_t character) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (character < 0x80 || utf8 == static_cast<locale_t>(nullptr)) return 1;
  const locale_t previous = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(character));
  uselocale(previous);
  return width < 0 ? 1 : width;
}

// The bytes of the UTF-8 character at `text[at]` and the character, or one
// byte and U+FFFD where no well-formed character starts.
std::size_t next_character(const std::string& text, std::size_t at, char32_t* character) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  *character = 0xFFFD;
  if (length == 0 || at + length > text.size()) return 1;
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if ((byte & 0xC0) != 0x80) return 1;
    value = (value << 6) | (byte & 0x3F);
  }
  *character = value;
  return length;
}

std::size_t columns_of(const std::string& text) {
  std::size_t used = 0;
  for (std::size_t at = 0; at < text.size();) {
    char32_t character = 0;
    at += next_character(text, at, &character);
    used += static_cast<std::size_t>(columns_of(character));
  }
  return used;
}

// The end of `text` that takes at most `columns` columns.
std::string last_columns(const std::string& text, std::size_t columns) {
  std::size_t used = columns_of(text);
  std::size_t at = 0;
  while (used > columns && at < text.size()) {
    char32_t character = 0;
    at += next_character(text, at, &character);
    used -= static_cast<std::size_t>(columns_of(character));
  }
  return text.substr(at);
}

}  // namespace

std::optional<std::size_t> terminal_columns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

void watch_window_size() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_handler = note_resize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
  });
}

bool window_size_changed() { return resized.exchange(false, std::memory_order_relaxed); }


std::string cut_to_columns(const std::string& text, std::size_t columns) {
  std::size_t used = 0;
  for (std::size_t at = 0; at < text.size();) {
    char32_t character = 0;
    const std::size_t length = next_character(text, at, &character);
    used += static_cast<std::size_t>(columns_of(character));
    if (used > columns) return text.substr(0, at);
    at += length;
  }
  return text;
}

std::string fit_to_columns(const std::string& name, const std::string& rest, std::size_t columns) {
  const std::string ellipsis = "...";
  if (columns_of(name) + columns_of(rest) <= columns) return name + rest;
  const std::size_t rest_columns = columns_of(rest);
  if (rest_columns + ellipsis.size() + 1 > columns) return cut_to_columns(name + rest, columns);
  return ellipsis + last_columns(name, columns - rest_columns - ellipsis.size()) + rest;
}

}  // namespace zovik::command
