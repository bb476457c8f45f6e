// The byte source and sink of the codec over the programs' stdio streams.
// Every transfer is a plain fread or fwrite, so the streams' own error and
// end-of-file indicators stay the record of what happened: the front end
// reads them when it closes the files.
#pragma once

#include <cstdio>

#include "common/byte_stream.h"

namespace zovik {

class file_source final : public byte_source {
 public:
  explicit file_source(std::FILE* stream) : stream_(stream) {}
  std::size_t read(std::uint8_t* into, std::size_t count) override { return std::fread(into, 1, count, stream_); }
  bool failed() const override { return std::ferror(stream_) != 0; }

 private:
  std::FILE* stream_;  // borrowed
};

class file_sink final : public byte_sink {
 public:
  explicit file_sink(std::FILE* stream) : stream_(stream) {}
  bool write(const std::uint8_t* from, std::size_t count) override {
    return std::fwrite(from, 1, count, stream_) == count;
  }

 private:
  std::FILE* stream_;  // borrowed
};

}  // namespace zovik
