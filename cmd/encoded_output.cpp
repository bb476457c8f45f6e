/*
 * Takes an encoder's stream through a C callback and brings it, under its final header, to the
 * named output. The callback writes straight to the output or to a spool, and keeps the error of a
 * failed write until check() turns the encoder's status into an exception. finish() comes last: it
 * sets the header, copies out any spool and commits.
 */
#include "cmd/encoded_output.h"

#include <cerrno>
#include <vector>

#include "cmd/conversion_error.h"
#include "cmd/jobs.h"
#include "cmd/spool_file.h"

namespace zovik::command {

encoded_output::encoded_output(const std::string& name, bool overwrite, byte_tally& tally)
    : name_(name), out_(open_output(name, overwrite)), file_(out_.stream()), tally_(tally) {
  if (!out_.seekable() || tally.has_digest()) {
    spool_.reset(open_spool_file());
    file_ = spool_.get();
  }
}

int encoded_output::write(void* self, const unsigned char* bytes, size_t count) {
  auto& output = *static_cast<encoded_output*>(self);
  if (std::fwrite(bytes, 1, count, output.file_) == count) {
    // Written over at the end, the header changes no size.
    if (!output.spool_) output.tally_.add(bytes, count);
    return 0;
  }
  // Saved at once, since later calls may change errno before check() reports it; EIO stands in
  // when errno is 0.
  output.error_ = errno != 0 ? errno : EIO;
  return 1;
}

void encoded_output::check(int status) const {
  if (status == ZOVIK_OK) return;
  if (status == ZOVIK_ERR_WRITE && spool_) fail_spooling("write the temporary copy of the output", error_);
  if (status == ZOVIK_ERR_WRITE) fail_with_errno("write failed", error_, name_);
  throw conversion_error(std::string("cannot encode: ") + zovik_strerror(status));
}

void encoded_output::finish(const unsigned char header[ZOVIK_HEADER_SIZE]) {
  if (!spool_) {
    out_.write_at(0, header, ZOVIK_HEADER_SIZE);
    out_.commit();
    return;
  }
  std::FILE* from = spool_.get();
  // The header replaces the first ZOVIK_HEADER_SIZE bytes spooled, so the length stays the same.
  // The last seek also lets the stream switch from writing to reading, which C requires.
  if (std::fflush(from) != 0 || fseeko(from, 0, SEEK_SET) != 0 ||
      std::fwrite(header, 1, ZOVIK_HEADER_SIZE, from) != ZOVIK_HEADER_SIZE || std::fflush(from) != 0 ||
      fseeko(from, 0, SEEK_SET) != 0)
    fail_spooling("write the temporary copy of the output", errno);
  std::vector<unsigned char> chunk(1 << 16);
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), from)) > 0;) {
    if (std::fwrite(chunk.data(), 1, got, out_.stream()) != got) fail_with_errno("write failed", errno, name_);
    tally_.add(chunk.data(), got);
  }
  if (std::ferror(from)) fail_spooling("read the temporary copy of the output", errno);
  out_.commit();
}

}  // namespace zovik::command
