#include "cmd/shown_name.h"

#include <unistd.h>

#include <cstdint>

namespace zovik::command {

namespace {

// One character of a name: a well-formed UTF-8 sequence or a single byte
// that begins none.
struct character {
  std::string_view bytes;
  bool showable;  // printable as it is
};

std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // The second byte's range excludes overlong forms, surrogates and code
  // points beyond U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;
  else if (lead == 0xED) length = 3, high = 0x9F;
  else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;
  else if (lead == 0xF4) length = 4, high = 0x8F;
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else return 0;
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  return length;
}

character character_at(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at);
  const std::size_t length = utf8_length(rest);
  if (length == 0) return {rest.substr(0, 1), false};
  const auto lead = static_cast<unsigned char>(rest[0]);
  const auto second = length > 1 ? static_cast<unsigned char>(rest[1]) : 0;
  const bool control = length == 1 ? lead < 0x20 || lead == 0x7F : lead == 0xC2 && second < 0xA0;
  return {rest.substr(0, length), !control};
}

template <typename Visit>
void for_each_character(std::string_view text, Visit visit) {
  for (std::size_t at = 0; at < text.size();) {
    const character c = character_at(text, at);
    visit(c, at);
    at += c.bytes.size();
  }
}

bool is_one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// How one showable character bears on the quoting.
struct weight {
  bool needs_quotes;
  // Also safe between double quotes, where the shell and C read it alike.
  bool double_quotable;
};

weight weigh(char c, std::size_t at, std::size_t name_size) {
  if (c == ' ' || c == '\'') return {true, true};
  if (is_one_of(c, "!\"$&()*;<=>[^`|?\\")) return {true, false};
  // Special only where the shell expands them: '#' and '~' at the start,
  // a brace as the whole word.
  if (c == '#' || c == '~') return {at == 0, at == 0};
  if (c == '{' || c == '}') return {name_size == 1, name_size == 1};
  return {false, true};
}

// The escape for a byte that cannot be shown: a letter for the usual
// control characters, else three octal digits.
std::string escape_of(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  return {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
          static_cast<char>('0' + (byte & 7))};
}

// The name between single quotes; a quote closes them, is escaped and
// opens them again; a run of unshowable bytes goes in a $'...' part.
std::string single_quoted(std::string_view name) {
  std::string out = "'";
  bool in_escapes = false;
  for_each_character(name, [&](const character& c, std::size_t) {
    if (!c.showable) {
      if (!in_escapes) out += "'$'";
      in_escapes = true;
      for (char byte : c.bytes) out += escape_of(static_cast<unsigned char>(byte));
      return;
    }
    if (c.bytes == "'") {
      out += "'\\''";
      in_escapes = false;
      return;
    }
    if (in_escapes) out += "''";
    in_escapes = false;
    out += c.bytes;
  });
  return out + "'";
}

}  // namespace

std::string shell_escaped(std::string_view name) {
  if (name.empty()) return "''";
  bool needs_quotes = false;
  bool has_quote = false;
  bool double_quotable = true;
  for_each_character(name, [&](const character& c, std::size_t at) {
    const weight w = !c.showable ? weight{true, false}
                     : c.bytes.size() > 1 ? weight{false, true}
                                          : weigh(c.bytes[0], at, name.size());
    needs_quotes = needs_quotes || w.needs_quotes;
    double_quotable = double_quotable && w.double_quotable;
    has_quote = has_quote || c.bytes == "'";
  });
  if (!needs_quotes) return std::string(name);
  // A quote reads better between double quotes, when nothing else there
  // would need a backslash.
  if (has_quote && double_quotable) return "\"" + std::string(name) + "\"";
  return single_quoted(name);
}

bool has_unshowable_bytes(std::string_view text) {
  bool found = false;
  for_each_character(text, [&](const character& c, std::size_t) { found = found || !c.showable; });
  return found;
}

std::string shown_name(const std::string& name, bool on_terminal) {
  return on_terminal && has_unshowable_bytes(name) ? shell_escaped(name) : name;
}

std::string shown_name(const std::string& name, std::FILE* stream) {
  return shown_name(name, isatty(fileno(stream)) != 0);
}

std::string shown_text(const std::string& text, bool on_terminal) {
  if (!on_terminal) return text;
  std::string out;
  for_each_character(text, [&](const character& c, std::size_t) {
    if (c.showable)
      out += c.bytes;
    else
      out += '?';
  });
  return out;
}

}  // namespace zovik::command
