// A .zk7 stream decoded by the one decoding loop of the format, from bytes
// handed over in pieces of any size, or, for the whole-file decoder
// (decode()), pulled from its file. Pushed bytes are decoded only once
// those held reach beyond the most a batch of blocks can take, so no block
// meets the end of the bytes before the caller says the stream has ended.
// Either way the end-of-stream rule is the file's: the block whose reading
// ran past the last byte is dropped, and the output padded with silence to
// the declared count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/codec_status.h"
#include "codec/pipelined_decoder.h"
#include "codec/stream_header.h"
#include "coding/bit_reader.h"
#include "common/byte_stream.h"

namespace zovik {

// The bytes fed and not yet taken by the bit reader: those kept from
// earlier pieces, then the piece being fed, which is read where the caller
// holds it. Only what the reader has not taken of a piece when its feed
// ends is copied, never more than the margin the decoder leaves.
class fed_bytes final : public byte_source {
 public:
  std::size_t read(std::uint8_t* into, std::size_t count) override;
  // Reads `bytes` in place until keep_rest().
  void lend(const std::uint8_t* bytes, std::size_t count);
  // Copies what the reader left of the lent piece and forgets the piece;
  // false when the bytes could not be kept (no memory).
  bool keep_rest();
  std::uint64_t total() const { return total_; }

 private:
  std::vector<std::uint8_t> kept_;
  std::size_t kept_taken_ = 0;
  const std::uint8_t* lent_ = nullptr;
  std::size_t lent_size_ = 0;
  std::size_t lent_taken_ = 0;
  std::uint64_t total_ = 0;
};

class stream_decoder {
 public:
  // `progress`, when not null, hears the samples written before each block
  // and, at the end, the samples written before any padding. With a
  // `source`, the caller feeds the header alone and finish() pulls the
  // blocks from the source as it decodes them, to its end, as from a file.
  explicit stream_decoder(progress_listener* progress = nullptr, byte_source* source = nullptr)
      : progress_(progress), pulled_from_(source) {}

  // Takes more of the stream and writes the samples it completes. Returns
  // ok, or what is wrong with the header once it is complete, or no_memory;
  // after an error every call returns it again.
  codec_status feed(const std::uint8_t* bytes, std::size_t count, byte_sink& out);
  // Ends the stream: the rest is decoded, the block that ran past the end is
  // dropped and the output padded to the declared count. A stream shorter
  // than its header gives header_read_failed.
  codec_status finish(byte_sink& out);

  // Decodes on up to `threads` threads (the caller's included; 1 by
  // default), from the next feed on, after writing to `out` the samples
  // still on their way. With helpers, the samples of the blocks a feed
  // reads may come out during a later feed; finish writes them all.
  void set_threads(unsigned threads, byte_sink& out);

  bool has_header() const { return header_have_ == header_bytes_.size() && status_ == codec_status::ok; }
  const stream_header& header() const { return header_; }
  // Samples written before any padding, and the whole blocks the stream held.
  std::uint32_t samples_decoded() const { return decoded_before_padding_; }
  std::uint64_t blocks_decoded() const { return coder_ ? coder_->blocks_decoded() : 0; }
  // After finish(): whether the stream held every sample it declares, so
  // that no padding was needed.
  bool held_every_sample() const { return has_header() && decoded_before_padding_ == header_.sample_count; }

 private:
  // Moves header bytes from the front of `bytes`; returns how many it took.
  std::size_t take_header(const std::uint8_t* bytes, std::size_t count);
  codec_status start();
  // The bits the reader holds or can still fetch beyond its position.
  std::uint64_t bits_ahead() const;
  codec_status decode_while_safe(byte_sink& out);
  // Decodes one batch of blocks; false once the stream has ended.
  bool decode_batch(byte_sink& out);

  progress_listener* progress_;
  byte_source* pulled_from_;
  stream_header_bytes header_bytes_{};
  std::size_t header_have_ = 0;
  stream_header header_{};
  codec_status status_ = codec_status::ok;
  bool finished_ = false;
  std::uint32_t decoded_before_padding_ = 0;
  std::uint64_t bits_per_batch_ = 0;
  fed_bytes fed_;
  std::unique_ptr<bit_reader> reader_;
  unsigned threads_ = 1;
  std::unique_ptr<pipelined_decoder> coder_;
};

}  // namespace zovik
