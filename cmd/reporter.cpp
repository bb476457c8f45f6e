/*
 * Builds each message or board change as one string of text and terminal control sequences and
 * writes it to standard error while holding one mutex. Progress calls record their change in the
 * list of lines; redraw then moves the cursor up over the board, prints permanent lines there and
 * the board again below them. drawn_ holds how many rows to go back, so other output to the
 * terminal between calls would shift the board. The private helpers take no lock and rely on the
 * caller holding it.
 */
#include "cmd/reporter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cmd/shown_name.h"
#include "cmd/terminal_width.h"

namespace zovik::command {

namespace {

constexpr auto update_interval = std::chrono::milliseconds(100);

std::string format_number(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

reporter::reporter(bool show_progress)
    : show_progress_(show_progress), on_terminal_(isatty(STDERR_FILENO) != 0) {
  if (!show_progress_) return;
  watch_window_size();
  columns_ = terminal_columns(STDERR_FILENO);
}

void reporter::error(const std::string& file, const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Text already buffered for standard output goes out first, so that it keeps its place before
  // the message when both streams share a terminal.
  std::fflush(stdout);
  redraw({"zovik: " + shown_name(file, on_terminal_) + ": " + shown_text(reason, on_terminal_)});
}

void reporter::note(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::fflush(stdout);
  redraw({"zovik: " + shown_text(text, on_terminal_)});
}

int reporter::start_line(const std::string& file, std::optional<std::uint64_t> total, std::uint32_t rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int id = next_id_++;
  // A number is used up even without a board, so the caller can pass it to the later calls, which
  // then return at once.
  if (!show_progress_) return id;
  const auto now = std::chrono::steady_clock::now();
  board_.push_back({id, file, total, rate, now, now, 0, {}, now});
  redraw({});
  return id;
}

void reporter::update_line(int id, std::uint64_t done) {
  if (!show_progress_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  line_state* line = find(id);
  if (line == nullptr) return;
  line->done = done;
  const auto now = std::chrono::steady_clock::now();
  // The count is stored already, so a redraw caused by another line or a message shows it even
  // when this call draws nothing.
  if (now - line->shown < update_interval) return;
  line->shown = now;
  redraw({});
}

void reporter::set_stage(int id, const std::string& stage) {
  if (!show_progress_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  line_state* line = find(id);
  if (line == nullptr) return;
  line->stage = stage;
  line->done = 0;
  line->stage_started = line->shown = std::chrono::steady_clock::now();
  redraw({});
}

void reporter::finish_line(int id, std::uint64_t done, bool succeeded) {
  if (!show_progress_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  line_state* line = find(id);
  if (line == nullptr) return;
  line->done = done;
  std::vector<std::string> permanent;
  if (succeeded) permanent.push_back(text_of(*line, true));
  // The distance from data() is the line's index. Its text had to be made before this, because
  // erasing moves the later lines into its slot.
  board_.erase(board_.begin() + (line - board_.data()));
  redraw(permanent);
}

// The pointer holds only until board_ gains or loses a line, so it must not be kept after the lock
// is released.
reporter::line_state* reporter::find(int id) {
  for (auto& line : board_)
    if (line.id == id) return &line;
  return nullptr;
}

std::string reporter::text_of(const line_state& line, bool finished) const {
  return shown_name(line.file, on_terminal_) + state_of(line, finished);
}

std::string reporter::state_of(const line_state& line, bool finished) const {
  std::string text = ": ";
  if (!finished && !line.stage.empty()) text += line.stage + ": ";
  if (finished)
    text += "done";
  else if (line.total && *line.total > 0)
    text += format_number("%3.0f%%", 100.0 * static_cast<double>(std::min(line.done, *line.total)) /
                                         static_cast<double>(*line.total));
  else
    text += format_number("%.1f s", line.rate > 0 ? static_cast<double>(line.done) / line.rate : 0.0);
  // A finished file's speed over all its readings, a file's in progress
  // over the one it is going through.
  const auto since = finished ? line.started : line.stage_started;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  // At 8000 Hz, 80000 samples after 2 seconds are 10 seconds of sound, shown as 5x real time. A
  // zero rate, count or elapsed time leaves the speed out, which also avoids dividing by zero.
  if (line.rate > 0 && elapsed > 0 && line.done > 0) {
    const double seconds_of_sound = static_cast<double>(line.done) / line.rate;
    if (finished) text += format_number(", %.1f s of sound", seconds_of_sound);
    text += format_number(", %.0fx real time", seconds_of_sound / elapsed);
  }
  return text;
}

// One column is left free: a line that fills the last column leaves some
// terminals' cursor on the next row.
std::string reporter::fitted(const line_state& line) {
  if (window_size_changed()) columns_ = terminal_columns(STDERR_FILENO);
  if (!columns_) return text_of(line, false);
  return fit_to_columns(shown_name(line.file, on_terminal_), state_of(line, false), *columns_ > 1 ? *columns_ - 1 : 1);
}

void reporter::redraw(const std::vector<std::string>& permanent) {
  std::string out;
  // Back to the first line of the board, which is rewritten from there.
  if (drawn_ > 0) out += "\x1b[" + std::to_string(drawn_) + "A";
  for (const std::string& text : permanent) out += "\r" + text + "\x1b[K\n";
  for (const line_state& line : board_) out += "\r" + fitted(line) + "\x1b[K\n";
  // Lines left over from a longer board are cleared.
  const std::size_t now_drawn = permanent.size() + board_.size();
  // When a board of 3 rows loses one with nothing permanent to print, now_drawn is 2: one row is
  // blanked and the cursor goes up 1, to just below the new board.
  for (std::size_t i = now_drawn; i < drawn_; ++i) out += "\r\x1b[K\n";
  if (drawn_ > now_drawn) out += "\x1b[" + std::to_string(drawn_ - now_drawn) + "A";
  // Permanent lines are not counted, so the next redraw starts below them and they stay on the
  // screen.
  drawn_ = board_.size();
  // Without a board the control sequences are dropped and plain lines are written instead.
  if (!show_progress_) {
    out.clear();
    for (const std::string& text : permanent) out += text + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zovik::command
