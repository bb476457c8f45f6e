/*
 * Turns one file's name, size and digest into a note and a checksum line, and reads such lines
 * back, handing what it finds to two callbacks. Escaping on the way out and unescaping on the way
 * in mirror each other, so a name holding a newline still takes one line and comes back unchanged.
 * The reader carries a size note over to the very next line only, so the two lines of an entry
 * have to stay together.
 */
#include "cmd/checksum_lines.h"

#include <string_view>

namespace zovik::command {

namespace {

constexpr std::size_t digest_digits = 64;
constexpr std::string_view size_note_start = "# ";
constexpr std::string_view size_note_end = " bytes";

bool needs_escape(const std::string& name) { return name.find_first_of("\\\n\r") != std::string::npos; }

std::string escaped(const std::string& name) {
  std::string text;
  for (const char c : name) {
    if (c == '\\')
      text += "\\\\";
    else if (c == '\n')
      text += "\\n";
    else if (c == '\r')
      text += "\\r";
    else
      text += c;
  }
  return text;
}

// The name of an escaped line back as it was; nothing for an escape
// sha256sum does not write.
std::optional<std::string> unescaped(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    // Steps to the character after the backslash; a text ending in a lone backslash has none, and
    // testing here keeps text[i] in range.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': name += '\\'; break;
      case 'n': name += '\n'; break;
      case 'r': name += '\r'; break;
      default: return std::nullopt;
    }
  }
  return name;
}

bool is_digest(std::string_view text) {
  return text.size() == digest_digits && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::string lower_case(std::string_view hex) {
  std::string text(hex);
  for (char& c : text)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// "DIGEST  NAME" or "DIGEST *NAME" (sha256sum's binary mode, the same sum),
// a backslash first when the name is escaped.
std::optional<checksum_entry> parse_checksum(std::string_view line) {
  const bool escape = !line.empty() && line.front() == '\\';
  if (escape) line.remove_prefix(1);
  // 64 digits, two separators and at least one byte of name make 67; the length is tested first,
  // so the reads after it stay inside the line.
  if (line.size() < digest_digits + 3 || !is_digest(line.substr(0, digest_digits)) || line[digest_digits] != ' ' ||
      (line[digest_digits + 1] != ' ' && line[digest_digits + 1] != '*'))
    return std::nullopt;
  const std::string_view name = line.substr(digest_digits + 2);
  checksum_entry entry;
  entry.digest = lower_case(line.substr(0, digest_digits));
  if (!escape) {
    entry.name = std::string(name);
    return entry;
  }
  std::optional<std::string> plain = unescaped(name);
  if (!plain) return std::nullopt;
  entry.name = std::move(*plain);
  return entry;
}

// The size a note "# 8123 bytes" gives, or nothing for any other comment.
std::optional<std::uint64_t> size_note(std::string_view line) {
  // The length test keeps start and end from sharing a space: "# bytes" matches both, but has 7
  // characters where the two need 8, and the count of digits below would wrap around.
  if (line.substr(0, size_note_start.size()) != size_note_start ||
      line.size() < size_note_start.size() + size_note_end.size() ||
      line.substr(line.size() - size_note_end.size()) != size_note_end)
    return std::nullopt;
  const std::string_view digits =
      line.substr(size_note_start.size(), line.size() - size_note_start.size() - size_note_end.size());
  // 19 digits give at most 9999999999999999999, which 64 bits hold, so the loop below cannot
  // overflow.
  if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t size = 0;
  for (const char digit : digits) size = size * 10 + static_cast<std::uint64_t>(digit - '0');
  return size;
}

}  // namespace

std::string checksum_entry_text(const std::string& name, std::uint64_t size, const std::string& digest) {
  const std::string note = std::string(size_note_start) + std::to_string(size) + std::string(size_note_end) + "\n";
  if (needs_escape(name)) return note + "\\" + digest + "  " + escaped(name) + "\n";
  return note + digest + "  " + name + "\n";
}

void read_checksum_record(std::istream& record, const std::function<void(const checksum_entry&)>& entry,
                          const std::function<void(std::size_t)>& bad_line) {
  std::optional<std::uint64_t> noted;
  std::size_t number = 0;
  for (std::string line; std::getline(record, line);) {
    ++number;
    if (!line.empty() && line.front() == '#') {
      // A comment that is no size note clears an earlier note.
      noted = size_note(line);
      continue;
    }
    std::optional<checksum_entry> found;
    if (!line.empty()) found = parse_checksum(line);
    if (found) {
      found->size = noted;
      found->line = number;
      entry(*found);
    } else if (!line.empty()) {
      bad_line(number);
    }
    // Used or not, a note lasts for one line: an empty or bad line after it leaves the next
    // checksum without a size.
    noted.reset();
  }
}

}  // namespace zovik::command
