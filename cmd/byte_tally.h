// The bytes of one file as they pass: counted and, when a checksum is
// wanted, summed with SHA-256 (nettle's). Each job calls add() at the one
// place it writes to its output, so the sum is of the bytes as they left
// the program, without reading the file back; a check of a checksum record
// calls it on the bytes it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct sha256_ctx;

namespace zovik::command {

struct sha256_functions;

class byte_tally {
 public:
  explicit byte_tally(bool with_digest);
  ~byte_tally();
  byte_tally(const byte_tally&) = delete;
  byte_tally& operator=(const byte_tally&) = delete;

  void add(const void* bytes, std::size_t count);
  std::uint64_t bytes() const { return bytes_; }
  bool has_digest() const { return context_ != nullptr; }
  // The SHA-256 of everything added, in lower-case hex as sha256sum prints
  // it; empty without a digest. Ends the sum.
  std::string digest_hex();

 private:
  const sha256_functions* functions_ = nullptr;
  std::unique_ptr<sha256_ctx> context_;
  std::uint64_t bytes_ = 0;
};

}  // namespace zovik::command
