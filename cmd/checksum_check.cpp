/*
 * Checks files against a checksum record. Each entry's file is read once, in pieces, and every
 * piece goes both to the size and digest tally and to a trial decoding. A problem with a file is
 * reported and marks its result failed, while a problem with the record itself makes check_record
 * return false.
 */
#include "cmd/checksum_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "cmd/byte_tally.h"
#include "cmd/checksum_lines.h"
#include "cmd/conversion_error.h"
#include "cmd/input_stream.h"
#include "cmd/jobs.h"
#include "cmd/shown_name.h"
#include "cmd/stream_ending.h"
#include "lib/zovik.h"

namespace zovik::command {

namespace {

extern "C" int drop_checked_samples(void*, const unsigned char*, size_t) { return 0; }

// Whether the bytes fed are a .zk7 stream that ends early, found by
// decoding it as it is read; anything that is no .zk7 stream is left to
// its digest.
class cut_stream_check {
 public:
  cut_stream_check() : decoder_(zovik_decoder_create(drop_checked_samples, nullptr, nullptr), zovik_decoder_destroy) {
    if (!decoder_) throw std::bad_alloc();
  }

  // After a failed feed the decoder gets no more bytes, and problem() then has nothing to say
  // about the stream.
  void take(const std::uint8_t* bytes, std::size_t count) {
    if (fed_well_) fed_well_ = zovik_decoder_feed(decoder_.get(), bytes, count) == ZOVIK_OK;
  }

  // "the stream ends early: 10 of 11 blocks", or nothing.
  std::string problem() {
    if (!fed_well_ || zovik_decoder_finish(decoder_.get()) != ZOVIK_OK) return {};
    std::uint64_t blocks = 0;
    if (zovik_decoder_result(decoder_.get(), nullptr, &blocks) != ZOVIK_ENDS_EARLY) return {};
    zovik_info info{};
    zovik_decoder_info(decoder_.get(), &info);
    return "the stream ends early: " + blocks_held_text(blocks, info);
  }

 private:
  std::unique_ptr<zovik_decoder, decltype(&zovik_decoder_destroy)> decoder_;
  bool fed_well_ = true;
};

// Empty parts leave no separator: "a", "" and "b" give "a; b". All parts empty give an empty text,
// which callers take as no problem.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts)
    if (!part.empty()) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// Each entry's check, counted as one file; failures of the check itself
// (an unreadable file) are that file's problem.
file_result checked_entry(const checksum_entry& entry, const settings& how, reporter& report) {
  std::string problem;
  try {
    // Exceptions stop here, so that one unreadable file costs its own entry and the rest of the
    // record is still checked.
    problem = listed_file_problem({entry.name, entry.digest, entry.size});
  } catch (const std::bad_alloc&) {
    problem = no_memory_reason;
  } catch (const std::exception& failure) {
    problem = failure.what();
  }
  if (!problem.empty()) {
    report.error(entry.name, problem);
    return result_of(file_status::failed);
  }
  if (!how.quiet) {
    std::printf("%s: ok\n", shown_name(entry.name, stdout).c_str());
    // Flushed for each file, so that progress shows at once even when standard output is a pipe.
    std::fflush(stdout);
  }
  return result_of(file_status::converted);
}

}  // namespace

// Returns an empty text for a file that matches. Only a name that leads nowhere counts as missing;
// other failures are thrown, for checked_entry to report.
std::string listed_file_problem(const listed_file& file) {
  struct stat found;
  if (stat(file.name.c_str(), &found) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "missing";
    fail_with_errno("cannot read", errno);
  }
  input_stream in(file.name);
  byte_tally tally(true);
  cut_stream_check stream;
  std::vector<std::uint8_t> piece(1 << 16);
  for (std::size_t got; (got = in.read(piece.data(), piece.size())) > 0;) {
    tally.add(piece.data(), got);
    stream.take(piece.data(), got);
  }
  std::string size_change;
  if (file.size && *file.size != tally.bytes())
    size_change = "size changed: " + std::to_string(tally.bytes()) + " bytes, " + std::to_string(*file.size) +
                  " when recorded";
  // Compared as text, so file.digest must be lower-case hex as digest_hex writes it.
  const bool same_digest = tally.digest_hex() == file.digest;
  // A changed size already implies changed contents, so the digest is named only when the size
  // agrees or was not recorded.
  const std::string digest_change = same_digest || !size_change.empty() ? "" : "digest changed";
  return joined({size_change, digest_change, stream.problem()});
}

// Returns whether the record itself could be read and was well formed; files that fail their check
// show only in results.
bool check_record(const std::string& record, const settings& how, reporter& report, std::vector<file_result>& results) {
  std::ifstream opened;
  if (record != "-") {
    opened.open(record, std::ios::binary);
    if (!opened) {
      report.error(record, std::string("cannot open: ") + std::strerror(errno));
      return false;
    }
  }
  std::istream& lines = record == "-" ? std::cin : opened;
  const std::string shown = display_name(record);
  std::size_t entries = 0;
  bool well_formed = true;
  read_checksum_record(
      lines,
      [&](const checksum_entry& entry) {
        ++entries;
        results.push_back(checked_entry(entry, how, report));
      },
      [&](std::size_t line) {
        report.error(shown, "line " + std::to_string(line) + ": not a SHA-256 checksum line");
        well_formed = false;
      });
  // Tells a read error from the plain end of the record; entries checked before it stay in
  // results.
  if (lines.bad()) {
    report.error(shown, "read failed");
    return false;
  }
  // Without this, an empty record would pass with nothing checked.
  if (entries == 0) {
    report.error(shown, "lists no checksums");
    return false;
  }
  return well_formed;
}

}  // namespace zovik::command
