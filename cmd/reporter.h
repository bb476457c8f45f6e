// Everything the command says on standard error, from any number of
// conversions at once: error messages, always, and when standard error is a
// terminal (and -q was not given) one updating progress line per file being
// converted. The lines being updated stay together at the bottom; a finished
// file's last line and every message are printed above them. Names are
// shown as shown_name shows them on standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zovik::command {

class reporter {
 public:
  explicit reporter(bool show_progress);
  reporter(const reporter&) = delete;
  reporter& operator=(const reporter&) = delete;

  // "zovik: FILE: REASON".
  void error(const std::string& file, const std::string& reason);
  // The same for what went wrong without failing the file.
  void warning(const std::string& file, const std::string& reason) { error(file, reason); }
  // "zovik: TEXT", for what is about no single file.
  void note(const std::string& text);

  // A line for one file; `total` samples when known, `rate` samples per
  // second of sound. Returns its number for the calls below.
  int start_line(const std::string& file, std::optional<std::uint64_t> total, std::uint32_t rate);
  // Shows `done` samples, at most a few times a second.
  void update_line(int line, std::uint64_t done);
  // Names what the line's file is going through, before its progress ("":
  // the conversion itself), which then counts afresh: a file read more
  // than once shows each reading.
  void set_stage(int line, const std::string& stage);
  // Prints the line's last state for good and takes it off the board.
  void finish_line(int line, std::uint64_t done, bool succeeded);

 private:
  struct line_state {
    int id;
    std::string file;
    std::optional<std::uint64_t> total;
    std::uint32_t rate;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point shown;
    std::uint64_t done = 0;
    std::string stage;
    std::chrono::steady_clock::time_point stage_started;
  };

  std::string text_of(const line_state& line, bool finished) const;
  // What follows the name: ": 45%, 80x real time".
  std::string state_of(const line_state& line, bool finished) const;
  // A board line as it fits the terminal's width.
  std::string fitted(const line_state& line);
  // Rewrites the board, with `permanent` lines above it first.
  void redraw(const std::vector<std::string>& permanent);
  line_state* find(int id);

  const bool show_progress_;
  const bool on_terminal_;
  std::mutex mutex_;
  std::vector<line_state> board_;
  std::size_t drawn_ = 0;  // lines of the board on the screen
  std::optional<std::size_t> columns_;  // the terminal's width, when it has one
  int next_id_ = 0;
};

}  // namespace zovik::command
