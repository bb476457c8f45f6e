/*
 * Adds entries to a checksum record, appending a name that is new and rewriting the whole file for
 * one already listed. The constructor fills the set of listed names from an existing record, and
 * add chooses between the two ways by that set.
 */
#include "cmd/checksum_record.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "cmd/checksum_lines.h"
#include "cmd/conversion_error.h"
#include "cmd/jobs.h"

namespace zovik::command {

namespace {

std::string read_whole(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) fail_with_errno("cannot read", errno, name);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) fail_with_errno("cannot read", errno != 0 ? errno : EIO, name);
  return text;
}

// The record's lines without the entry (its size note and its checksum)
// of `output`; every other line stays as it was.
std::string without_entry(const std::string& text, const std::string& output) {
  std::vector<bool> dropped;
  std::istringstream scan(text);
  read_checksum_record(
      scan,
      [&](const checksum_entry& entry) {
        if (entry.name != output) return;
        if (dropped.size() < entry.line + 1) dropped.resize(entry.line + 1);
        dropped[entry.line] = true;
        // An entry has a size only when its note stands on the line directly before, so this drops
        // that note and no other line.
        if (entry.size) dropped[entry.line - 1] = true;
      },
      [](std::size_t) {});
  std::string kept;
  std::istringstream lines(text);
  std::size_t number = 0;
  for (std::string line; std::getline(lines, line);)
    if (++number >= dropped.size() || !dropped[number]) kept += line + "\n";
  return kept;
}

}  // namespace

checksum_record::checksum_record(const std::string& name) : file_(name) {
  if (file_.is_standard_output()) return;
  std::istringstream existing(read_whole(name));
  read_checksum_record(
      existing, [this](const checksum_entry& entry) { listed_.insert(entry.name); }, [](std::size_t) {});
}

void checksum_record::add(const std::string& output, std::uint64_t size, const std::string& digest) {
  const std::string entry = checksum_entry_text(output, size, digest);
  // Held over both the set and the file, so that two jobs cannot mix their choice and their
  // writing.
  std::lock_guard<std::mutex> hold(mutex_);
  if (listed_.insert(output).second)
    file_.append(entry);
  else
    replace_entry(output, entry);
}

void checksum_record::replace_entry(const std::string& output, const std::string& entry) {
  const std::string text = without_entry(read_whole(file_.name()), output) + entry;
  files::safe_output replacement = open_output(file_.name(), true);
  if (std::fwrite(text.data(), 1, text.size(), replacement.stream()) != text.size())
    fail_with_errno("write failed", errno, file_.name());
  replacement.commit();
  // The name now stands for the new file, so later entries need it opened again.
  file_.reopen();
}

}  // namespace zovik::command
