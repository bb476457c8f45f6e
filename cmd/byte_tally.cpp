/*
 * Counts bytes and, when asked, hashes them; context_ and functions_ are set together, so a null
 * context_ means counting only.
 */
#include "cmd/byte_tally.h"

#include "cmd/sha256_library.h"

namespace zovik::command {

byte_tally::byte_tally(bool with_digest) {
  if (!with_digest) return;
  functions_ = &sha256();
  context_ = std::make_unique<sha256_ctx>();
  functions_->init(context_.get());
}

// Defined here, where sha256_ctx is complete, as unique_ptr needs to delete it.
byte_tally::~byte_tally() = default;

void byte_tally::add(const void* bytes, std::size_t count) {
  bytes_ += count;
  if (context_ && count > 0) functions_->update(context_.get(), count, static_cast<const std::uint8_t*>(bytes));
}

std::string byte_tally::digest_hex() {
  if (!context_) return {};
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  functions_->digest(context_.get(), sizeof digest, digest);
  static constexpr char hex_digits[] = "0123456789abcdef";
  std::string text;
  // High digit first and two per byte, so 0x05 gives "05".
  for (const std::uint8_t byte : digest) {
    text += hex_digits[byte >> 4];
    text += hex_digits[byte & 15];
  }
  return text;
}

}  // namespace zovik::command
