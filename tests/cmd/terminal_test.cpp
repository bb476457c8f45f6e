// Progress lines on a narrow terminal: cut to its width, which is read
// again when the window changes size, so that redrawing never leaves a
// stale line behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cmd/terminal_width.h"
#include "command_fixture.h"
#include "reliability/child_process.h"
#include "terminal_session.h"

namespace zovik::testing {
namespace {

TEST(terminal_width, CutsByTheColumnsCharactersTake) {
  const struct {
    std::string text;
    std::size_t columns;
    std::string cut;
  } cases[] = {
      {"abcdef", 4, "abcd"},
      {"abc", 4, "abc"},
      {"abcd", 4, "abcd"},
      {"caf\xc3\xa9s", 4, "caf\xc3\xa9"},                  // é is one column of two bytes
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 5, "\xe6\x97\xa5\xe6\x9c\xac"},  // 日本語: two columns each
      {"a\xe6\x97\xa5", 2, "a"},                           // a wide character that does not fit whole
      {"ab\xff" "cd", 4, "ab\xff" "c"},                    // a stray byte counts one
      {"", 3, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(command::cut_to_columns(c.text, c.columns), c.cut) << c.text;
}

// A progress line keeps its state and the end of the name.
TEST(terminal_width, ALongNameGivesWayToTheState) {
  const struct {
    std::string name;
    std::string rest;
    std::size_t columns;
    std::string line;
  } cases[] = {
      {"take.wav", ": 45%", 20, "take.wav: 45%"},
      {"a_long_take.wav", ": 45%", 14, "...ke.wav: 45%"},  // 3 + 6 + 5 columns
      // 日本語.wav: the three characters take two columns each, and none is split
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.wav", ": 45%", 14, "...\xe8\xaa\x9e.wav: 45%"},
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.wav", ": 45%", 13, "....wav: 45%"},
      {"take.wav", ": 45%, 80x real time", 10, "take.wav: "},  // no room for the state: cut at the end
  };
  for (const auto& c : cases) EXPECT_EQ(command::fit_to_columns(c.name, c.rest, c.columns), c.line) << c.line;
}

// The progress lines the program drew: what stands between a carriage
// return and a clear to the end of the row and shows a percentage.
std::vector<std::string> progress_lines(const std::string& output) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; (at = output.find('\r', at)) != std::string::npos; ++at) {
    const std::size_t end = output.find("\x1b[K", at);
    if (end == std::string::npos) break;
    const std::string line = output.substr(at + 1, end - at - 1);
    if (line.find('%') != std::string::npos && line.find('\r') == std::string::npos) lines.push_back(line);
  }
  return lines;
}

bool any_row_holds(const screen_model& screen, const std::string& text) {
  for (const std::string& row : screen.rows())
    if (row.find(text) != std::string::npos) return true;
  return false;
}

std::string all_rows(const screen_model& screen) {
  std::string text;
  for (const std::string& row : screen.rows()) text += row + "|\n";
  return text;
}

const std::string long_name = "a_recording_of_the_weekly_meeting_with_a_long_name_";

// Six files at once, each with a progress line wider than the terminal:
// at the end the screen holds the six finished lines and no progress line.
TEST_F(command_test, ProgressLinesOnANarrowTerminalLeaveNoStaleLines) {
  std::vector<std::string> args{"encode", "-j", "6"};
  for (int i = 1; i <= 6; ++i) {
    put(long_name + std::to_string(i) + ".wav", pcm_wave(test_signal(16000), 8000, 1, 16));
    args.push_back(long_name + std::to_string(i) + ".wav");
  }
  int status = -1;
  const std::string output = on_terminal(program_path("zovik"), args, dir().path(), &status, 50);
  ASSERT_EQ(status, 0) << output;
  const std::vector<std::string> lines = progress_lines(output);
  ASSERT_FALSE(lines.empty()) << output;
  for (const std::string& line : lines) EXPECT_LE(line.size(), 49u) << line;

  screen_model screen(50);
  screen.feed(output);
  EXPECT_FALSE(any_row_holds(screen, "%")) << all_rows(screen);
  std::string joined;
  for (const std::string& row : screen.rows()) joined += row;
  for (int i = 1; i <= 6; ++i)
    EXPECT_NE(joined.find(long_name + std::to_string(i) + ".wav: done"), std::string::npos) << all_rows(screen);
}

// A bit rate met in two passes reads the file several times before it
// codes it: each reading is named on the line, so that the line moves all
// along, and the finished line is the usual one.
TEST_F(command_test, ProgressLinesNameTheReadingsThatFindTheRate) {
  put("talk.wav", pcm_wave(test_signal(160000), 8000, 1, 16));
  int status = -1;
  const std::string output =
      on_terminal(program_path("zovik"), {"encode", "--bitrate", "20", "talk.wav"}, dir().path(), &status, 100);
  ASSERT_EQ(status, 0) << output;
  screen_model screen(100);
  screen.feed(output);
  EXPECT_NE(output.find("talk.wav: finding the rate, pass 1: "), std::string::npos) << output;
  EXPECT_NE(output.find("talk.wav: finding the rate, pass 2: "), std::string::npos) << output;
  EXPECT_TRUE(any_row_holds(screen, "talk.wav: done")) << all_rows(screen);
  EXPECT_FALSE(any_row_holds(screen, "finding")) << all_rows(screen);
}

// A window made narrower while a file is read from a FIFO: the lines drawn
// after it fit the new width.
TEST_F(command_test, ProgressLinesFollowTheWindowWhenItChangesSize) {
  const bytes wave = pcm_wave(test_signal(200000), 8000, 1, 16);
  const std::string name = long_name + "read_slowly.wav";
  ASSERT_EQ(mkfifo((dir() / name).c_str(), 0600), 0);
  terminal_session session(program_path("zovik"), {"encode", "-o", "slow.zk7", name}, dir().path(), 50);
  const int fifo = open((dir() / name).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  // The header and a little: the program shows its line and waits for more.
  ASSERT_TRUE(write_all(fifo, bytes(wave.begin(), wave.begin() + 10000)));
  const std::size_t before = session.read_until("%").size();
  session.resize(30);
  // Time for the signal to land and for the progress display's pause
  // between updates to pass; nothing is measured.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(write_all(fifo, bytes(wave.begin() + 10000, wave.end())));
  close(fifo);
  ASSERT_EQ(session.finish(), 0) << session.seen();

  const std::string after = session.seen().substr(before);
  const std::vector<std::string> lines = progress_lines(after);
  ASSERT_FALSE(lines.empty()) << after;
  for (const std::string& line : lines) EXPECT_LE(line.size(), 29u) << line;
  screen_model screen(50);
  screen.feed(session.seen().substr(0, before));
  screen.set_columns(30);
  screen.feed(after);
  EXPECT_FALSE(any_row_holds(screen, "%")) << all_rows(screen);
}

}  // namespace
}  // namespace zovik::testing
