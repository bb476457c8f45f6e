// An input file or standard input, read in order through a buffer of its
// own; the stream can say whether it can be read again from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zovik::command {

class input_stream {
 public:
  // Opens `name`, or standard input for "-". Throws conversion_error with the
  // system's reason when the file cannot be opened or is a directory.
  explicit input_stream(const std::string& name);
  ~input_stream();
  input_stream(const input_stream&) = delete;
  input_stream& operator=(const input_stream&) = delete;

  // Reads up to `count` bytes, fewer only at the end of the input. Throws on
  // a read error.
  std::size_t read(std::uint8_t* into, std::size_t count);

  // A regular file: its size is known and it can be read again.
  bool is_regular() const { return size_.has_value(); }
  std::optional<std::uint64_t> size() const { return size_; }
  // Bytes handed out so far.
  std::uint64_t position() const { return position_; }
  // Back to the first byte of a regular file.
  void rewind();
  int descriptor() const { return fd_; }
  // Reads the regular file open as `fd` from its start instead, owning it.
  void adopt(int fd);
  // While a record is set, every byte read is appended to it, so
  // that a pipe's first bytes can be handed on to another reader.
  void record_into(std::vector<std::uint8_t>* record) { record_ = record; }

 private:
  bool fill();

  int fd_ = -1;
  bool owned_ = false;
  std::optional<std::uint64_t> size_;
  std::uint64_t position_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  std::vector<std::uint8_t>* record_ = nullptr;
};

}  // namespace zovik::command
