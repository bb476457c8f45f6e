/*
 * Turns a pushed byte stream into samples: feed gathers the header, start checks it and builds the
 * reader and coder, and later bytes reach the reader through fed_. Each feed decodes only while
 * bits_ahead exceeds the batch margin, then keeps the unread bytes for the next one. finish drops
 * that margin, decodes to the end of the bytes and pads. Errors are stored in status_, which feed
 * and finish test first.
 */
#include "codec/stream_decoder.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "coding/block_coding.h"
#include "common/window.h"

namespace zovik {

std::size_t fed_bytes::read(std::uint8_t* into, std::size_t count) {
  // The kept bytes come before the piece, so they are used up first.
  const std::size_t from_kept = std::min(count, kept_.size() - kept_taken_);
  std::copy_n(kept_.data() + kept_taken_, from_kept, into);
  kept_taken_ += from_kept;
  const std::size_t from_lent = std::min(count - from_kept, lent_size_ - lent_taken_);
  if (from_lent > 0) std::copy_n(lent_ + lent_taken_, from_lent, into + from_kept);
  lent_taken_ += from_lent;
  return from_kept + from_lent;
}

void fed_bytes::lend(const std::uint8_t* bytes, std::size_t count) {
  lent_ = bytes;
  lent_size_ = count;
  lent_taken_ = 0;
  // Header bytes never get here, so the total counts from the same first block byte as the
  // reader's position.
  total_ += count;
}

bool fed_bytes::keep_rest() {
  const std::uint8_t* rest = lent_ + lent_taken_;
  const std::size_t rest_size = lent_size_ - lent_taken_;
  // The piece is forgotten even if the copy below fails, since the caller may reuse its memory
  // after feed.
  lent_ = nullptr;
  lent_size_ = lent_taken_ = 0;
  try {
    // Dropping the used front before appending keeps stream order: 50 kept bytes with 30 taken
    // leave 20, and the rest of the piece follows them.
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(kept_taken_));
    kept_taken_ = 0;
    kept_.insert(kept_.end(), rest, rest + rest_size);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

std::size_t stream_decoder::take_header(const std::uint8_t* bytes, std::size_t count) {
  const std::size_t taken = std::min(count, header_bytes_.size() - header_have_);
  std::copy_n(bytes, taken, header_bytes_.data() + header_have_);
  header_have_ += taken;
  return taken;
}

codec_status stream_decoder::start() {
  header_ = unpack(header_bytes_);
  if (const codec_status refusal = check_stream_header(header_); refusal != codec_status::ok) return refusal;
  reader_.reset(new (std::nothrow) bit_reader(pulled_from_ ? *pulled_from_ : fed_));
  coder_.reset(new (std::nothrow) pipelined_decoder(header_.window_size, header_.sample_count, threads_));
  if (!reader_ || !coder_) return codec_status::no_memory;
  // A call of decode reads at most one batch of blocks and the row ahead of
  // them; the reader fills its accumulator up to 64 bits beyond its position.
  bits_per_batch_ = (block_decoder::batch_blocks + 1) * std::uint64_t{max_block_bits(header_.window_size)} + 64;
  return codec_status::ok;
}

std::uint64_t stream_decoder::bits_ahead() const {
  const std::uint64_t held = 8 * fed_.total();
  const std::uint64_t consumed = reader_->bits_consumed();
  // With 100 bytes fed and 300 bits consumed, 500 are left; the test keeps the unsigned
  // subtraction from wrapping.
  return consumed < held ? held - consumed : 0;
}

bool stream_decoder::decode_batch(byte_sink& out) {
  no_progress quiet;
  return coder_->decode(*reader_, out, progress_ ? *progress_ : quiet);
}

codec_status stream_decoder::decode_while_safe(byte_sink& out) {
  // decode returns false only once the reader has met the end of what it
  // holds, which the margin rules out; the test keeps a mistake there from
  // turning into a loop.
  while (bits_ahead() > bits_per_batch_) {
    const bool more = decode_batch(out);
    if (coder_->failed()) {
      coder_->drain(out);
      return codec_status::no_memory_cos;
    }
    if (!more) break;
  }
  return codec_status::ok;
}

void stream_decoder::set_threads(unsigned threads, byte_sink& out) {
  threads_ = threads;
  // Before the header is complete there is no coder, so the count is only stored and start() hands
  // it over.
  if (!coder_) return;
  coder_->drain(out);
  coder_->set_threads(threads);
}

codec_status stream_decoder::feed(const std::uint8_t* bytes, std::size_t count, byte_sink& out) {
  if (status_ != codec_status::ok) return status_;
  if (!has_header()) {
    // A piece may straddle the header's end: with 10 bytes held, a piece of 20 gives 8 here and
    // the other 12 are lent as block data.
    const std::size_t taken = take_header(bytes, count);
    bytes += taken;
    count -= taken;
    if (header_have_ < header_bytes_.size()) return codec_status::ok;
    status_ = start();
    if (status_ != codec_status::ok) return status_;
  }
  fed_.lend(bytes, count);
  const codec_status decoded = decode_while_safe(out);
  // Runs even when decoding failed, so that no pointer into the caller's piece outlives this call.
  const bool kept = fed_.keep_rest();
  if (decoded != codec_status::ok) return status_ = decoded;
  return status_ = kept ? codec_status::ok : codec_status::no_memory;
}

codec_status stream_decoder::finish(byte_sink& out) {
  if (status_ != codec_status::ok) return status_;
  if (finished_) return codec_status::ok;
  // Set before any work, so a second call cannot decode or pad again.
  finished_ = true;
  if (!has_header()) return status_ = codec_status::header_read_failed;
  while (decode_batch(out)) {
  }
  coder_->drain(out);
  if (coder_->failed()) return status_ = codec_status::no_memory_cos;
  // Read after drain, which writes the samples still on their way, and before pad, so the count
  // excludes the padding.
  decoded_before_padding_ = coder_->samples_written();
  if (progress_) progress_->finished(decoded_before_padding_);
  coder_->pad(out);
  return codec_status::ok;
}

}  // namespace zovik
