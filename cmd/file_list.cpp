/*
 * Builds the list of inputs for a run. gather_inputs() joins the names given directly with those
 * of a list file, then either passes each name through or, for a directory in a recursive run,
 * hands it to a tree_walk that appends the matching files below it. An unreadable list ends the
 * gathering with nothing, while an unreadable directory only marks the result incomplete.
 */
#include "cmd/file_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cmd/conversion_error.h"
#include "cmd/jobs.h"
#include "common/path_parts.h"

namespace zovik::command {

namespace {

namespace fs = std::filesystem;

struct closes_file {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 name stay intact.
std::string lower_case(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool taken_by_walk(const std::string& name, const std::vector<std::string>& extensions) {
  const std::string lower = lower_case(name);
  return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& extension) {
    // The name must be longer than the extension, so a file called just ".wav" is not taken.
    // "A.WAV" becomes "a.wav", 5 characters against 4, and is compared from position 1.
    return lower.size() > extension.size() &&
           lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0;
  });
}

class tree_walk {
 public:
  tree_walk(const std::vector<std::string>& extensions, reporter& report, gathered_inputs& found)
      : extensions_(extensions), report_(report), found_(found) {}

  void walk(const fs::path& directory, const std::string& below) {
    for (const fs::directory_entry& entry : entries_of(directory)) {
      const std::string name = entry.path().filename().string();
      // Walking "in" finds in/a/b.wav with `below` equal to "a", which gives "a/b.wav": the walked
      // directory itself is left out.
      const std::string placed = below.empty() ? name : below + "/" + name;
      std::error_code ignored;
      // is_directory() follows links, so links are ruled out first. A link to a regular file still
      // passes the test below, which follows it.
      if (entry.is_symlink(ignored) ? false : entry.is_directory(ignored))
        walk(entry.path(), placed);
      else if (entry.is_regular_file(ignored) && taken_by_walk(name, extensions_))
        found_.files.push_back({entry.path().string(), placed});
    }
  }

 private:
  std::vector<fs::directory_entry> entries_of(const fs::path& directory) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    // With an error code given, neither opening nor advancing throws for a failed read. Entries
    // read before the failure are kept and still walked.
    for (fs::directory_iterator at(directory, error), end; !error && at != end; at.increment(error))
      entries.push_back(*at);
    if (error) {
      report_.error(directory.string(), "cannot read the directory: " + error.message());
      found_.complete = false;
    }
    // Directory iteration has no specified order; sorting makes runs repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    return entries;
  }

  const std::vector<std::string>& extensions_;
  reporter& report_;
  gathered_inputs& found_;
};

}  // namespace

std::vector<std::string> walked_extensions(action what) {
  if (what != action::encode) return {".zk7"};
  return {".wav", ".wave", ".bwf",  ".rf64", ".w64", ".flac", ".aif", ".aiff", ".aifc",
          ".ogg", ".oga",  ".opus", ".au",   ".snd", ".caf",  ".voc", ".mp3"};
}

std::vector<std::string> read_file_list(const std::string& list, bool null_separated) {
  // Stays empty for standard input, which is therefore never closed here.
  std::unique_ptr<std::FILE, closes_file> opened;
  std::FILE* from = stdin;
  if (list != "-") {
    opened.reset(std::fopen(list.c_str(), "rb"));
    if (!opened) fail_with_errno("cannot open", errno, list);
    from = opened.get();
  }
  const int separator = null_separated ? '\0' : '\n';
  std::vector<std::string> names;
  std::string name;
  for (int c; (c = std::getc(from)) != EOF;) {
    if (c != separator) {
      name += static_cast<char>(c);
    } else if (!name.empty()) {
      names.push_back(name);
      name.clear();
    }
  }
  if (std::ferror(from)) fail_with_errno("read failed", errno, display_name(list));
  // The last name needs no separator after it: "a\n\nb" gives "a" and "b".
  if (!name.empty()) names.push_back(name);
  return names;
}

std::optional<gathered_inputs> gather_inputs(const settings& how, reporter& report) {
  std::vector<std::string> names = how.files;
  if (how.files_from) {
    try {
      const std::vector<std::string> listed = read_file_list(*how.files_from, how.null_separated);
      names.insert(names.end(), listed.begin(), listed.end());
    } catch (const conversion_error& failure) {
      report.error(failure.file().value_or(display_name(*how.files_from)), failure.what());
      return std::nullopt;
    }
  }
  gathered_inputs found;
  const std::vector<std::string> extensions = walked_extensions(how.what);
  tree_walk walker(extensions, report, found);
  for (const std::string& name : names) {
    std::error_code ignored;
    // Extensions filter only what a walk finds; a name given directly is kept whatever its ending.
    // One that does not exist is not a directory either, so it is kept too and left for its own
    // job to deal with.
    if (how.recursive && name != "-" && fs::is_directory(name, ignored))
      walker.walk(name, "");
    else
      found.files.push_back({name, name == "-" ? name : last_component(name)});
  }
  return found;
}

}  // namespace zovik::command
