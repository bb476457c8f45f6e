// A program run on a pseudo-terminal as its standard input, output and
// error, and a small model of the screen it draws on.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zovik::testing {

class terminal_session {
 public:
  // Starts `program` on a terminal `columns` wide (0: a terminal that
  // gives no size).
  terminal_session(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, unsigned short columns = 0);
  ~terminal_session();
  terminal_session(const terminal_session&) = delete;
  terminal_session& operator=(const terminal_session&) = delete;

  // Reads on until what was read holds `text` (or the program closed the
  // terminal); everything read so far.
  const std::string& read_until(const std::string& text);
  // Reads to the end; the exit status (-1 after a signal).
  int finish();
  const std::string& seen() const { return seen_; }
  // Gives the terminal a new width, which sends the program SIGWINCH.
  void resize(unsigned short columns);

 private:
  bool read_more();

  int master_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
};

// Everything the program writes to the terminal (which turns "\n" into
// "\r\n"), with its exit status in *status.
std::string on_terminal(const std::string& program, const std::vector<std::string>& args,
                        const std::filesystem::path& cwd, int* status, unsigned short columns = 0);

// The rows a terminal `columns` wide shows after `output`, as xterm draws
// it: printing past the last column wraps to the next row, "\r" and "\n"
// move the cursor, ESC [ n A moves it up and ESC [ K clears to the end of
// the row. Rows below never scroll away.
class screen_model {
 public:
  explicit screen_model(std::size_t columns) : columns_(columns) {}
  void set_columns(std::size_t columns) { columns_ = columns; }
  void feed(const std::string& output);
  const std::vector<std::string>& rows() const { return rows_; }

 private:
  void put(char c);
  std::string& current_row();

  std::size_t columns_;
  std::vector<std::string> rows_{1};
  std::size_t row_ = 0;
  std::size_t column_ = 0;
};

}  // namespace zovik::testing
