// Where an encoder's stream goes. A file is written in place and its header
// is written over at the end, when the samples really read are known. A
// pipe cannot take a header back, so the stream goes to an unnamed
// temporary file first and is copied out once its header is final. So does
// a stream whose checksum is wanted: a sum begins with the header, which is
// final only at the end, and the copy is the one pass that writes, and
// sums, the output's bytes in their final order.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cmd/byte_tally.h"
#include "files/safe_output.h"
#include "lib/zovik.h"

namespace zovik::command {

class encoded_output {
 public:
  // Throws conversion_error when the output cannot be written. `tally`
  // counts (and sums, when it has a digest) the bytes of the output.
  encoded_output(const std::string& name, bool overwrite, byte_tally& tally);
  encoded_output(const encoded_output&) = delete;
  encoded_output& operator=(const encoded_output&) = delete;

  // For zovik_encoder_create.
  static int write(void* self, const unsigned char* bytes, size_t count);
  void* write_user() { return this; }

  // Throws for a failed status of the encoder, naming the output for a
  // failed write.
  void check(int status) const;
  // Puts `header` in front and moves the stream into place.
  void finish(const unsigned char header[ZOVIK_HEADER_SIZE]);

 private:
  struct closes_file {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::string name_;
  files::safe_output out_;
  std::unique_ptr<std::FILE, closes_file> spool_;
  std::FILE* file_;  // where the encoder writes
  byte_tally& tally_;
  int error_ = 0;  // the errno of a failed write
};

}  // namespace zovik::command
