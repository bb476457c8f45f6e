/*
 * Runs a program on a pseudo-terminal and gathers its output in one growing string, which
 * screen_model can replay into rows of text. Reading drives the session: read_until stops at a
 * given text, while finish drains the rest and then reaps the child.
 */
#include "terminal_session.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace zovik::testing {

terminal_session::terminal_session(const std::string& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd, unsigned short columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  pid_ = forkpty(&master_, nullptr, nullptr, columns == 0 ? nullptr : &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (chdir(cwd.c_str()) == 0) execv(program.c_str(), argv.data());
    // Leaves the forked child without running the exit handlers it shares with the test process.
    _exit(125);
  }
}

terminal_session::~terminal_session() {
  // finish sets pid_ to -1, so a session already finished is not closed and waited for again.
  if (pid_ > 0) finish();
}

// Linux ends the reading with EIO once the program has closed the terminal.
bool terminal_session::read_more() {
  char buffer[4096];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;
  seen_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

const std::string& terminal_session::read_until(const std::string& text) {
  // The search covers everything read so far, so a text split between two reads is still found.
  while (seen_.find(text) == std::string::npos && read_more()) {
  }
  return seen_;
}

int terminal_session::finish() {
  // Draining comes before waiting, since a program blocked on a full terminal buffer would never
  // exit.
  while (read_more()) {
  }
  close(master_);
  int wait_status = 0;
  waitpid(pid_, &wait_status, 0);
  pid_ = -1;
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

void terminal_session::resize(unsigned short columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) throw std::runtime_error("TIOCSWINSZ failed");
}

std::string on_terminal(const std::string& program, const std::vector<std::string>& args,
                        const std::filesystem::path& cwd, int* status, unsigned short columns) {
  terminal_session session(program, args, cwd, columns);
  *status = session.finish();
  return session.seen();
}

std::string& screen_model::current_row() {
  if (rows_.size() <= row_) rows_.resize(row_ + 1);
  return rows_[row_];
}

void screen_model::put(char c) {
  // Wrapping waits for the next character: after 50 characters on 50 columns the cursor is still
  // on that row, and "\r" returns to its start.
  if (column_ >= columns_) {
    column_ = 0;
    ++row_;
  }
  std::string& row = current_row();
  if (row.size() <= column_) row.resize(column_ + 1, ' ');
  row[column_++] = c;
}

void screen_model::feed(const std::string& output) {
  for (std::size_t i = 0; i < output.size(); ++i) {
    const char c = output[i];
    if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      // The column stays as it is; the terminal's own "\r\n" supplies the return.
      ++row_;
      current_row();
    } else if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      std::size_t at = i + 2;
      std::size_t count = 0;
      bool given = false;
      for (; at < output.size() && std::isdigit(static_cast<unsigned char>(output[at])); ++at, given = true)
        count = count * 10 + static_cast<std::size_t>(output[at] - '0');
      if (at == output.size()) break;
      // Without a number the cursor moves up one row, and it stops at the top: from row 2, a count
      // of 5 gives row 0.
      if (output[at] == 'A') row_ -= std::min(row_, given ? count : 1);
      if (output[at] == 'K' && current_row().size() > column_) current_row().resize(column_);
      // Resumes after the final letter, so sequences other than A and K draw nothing.
      i = at;
    } else {
      put(c);
    }
  }
}

}  // namespace zovik::testing
