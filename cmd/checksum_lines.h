// The lines of a checksum record, in the format sha256sum writes and
// `sha256sum -c` reads: "DIGEST  NAME", the digest in lower-case hex. A name
// holding a backslash, a newline or a carriage return is escaped as
// sha256sum escapes it (\\, \n, \r) and its line begins with a backslash;
// every other byte, spaces included, is written as it is. Before each
// checksum the record notes the file's size on a comment line,
// "# 8123 bytes", which sha256sum skips and which tells a file cut or
// grown apart from one changed in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>

namespace zovik::command {

struct checksum_entry {
  std::string name;
  std::string digest;                  // 64 hex digits, lower case
  std::optional<std::uint64_t> size;   // from the note before it, when there is one
  std::size_t line = 0;                // of the checksum, counted from 1
};

// The note and the checksum line of one file, each ended by a newline.
std::string checksum_entry_text(const std::string& name, std::uint64_t size, const std::string& digest);

// Reads a record line by line: each checksum to `entry`, the number of each
// line that is neither a checksum nor a comment (a '#' first) nor empty to
// `bad_line`. Throws the stream's failure as std::ios_base::failure only
// when the stream is set to.
void read_checksum_record(std::istream& record, const std::function<void(const checksum_entry&)>& entry,
                          const std::function<void(std::size_t)>& bad_line);

}  // namespace zovik::command
