// File names on a terminal: quoted as ls's shell-escape style quotes them
// when they hold bytes a terminal would act on, raw everywhere else.
#include "cmd/shown_name.h"
#include "command_fixture.h"
#include "terminal_session.h"

namespace zovik::testing {
namespace {

using command::shell_escaped;

// Expected forms by the style's rules: a name with nothing the shell would
// expand stays bare; otherwise it goes between single quotes, a quote
// inside as '\'' (or the whole name between double quotes when nothing
// else in it needs more than that), and each run of bytes that cannot be
// shown goes in $'...' with C's letter escapes or three octal digits.
TEST(shown_name, ShellEscapeQuotingFollowsTheShellsRules) {
  const struct {
    std::string name;
    std::string quoted;
  } cases[] = {
      {"plain.wav", "plain.wav"},
      {"a-b_c.d:e,f+g%h@i]", "a-b_c.d:e,f+g%h@i]"},
      {"", "''"},
      {"my take.wav", "'my take.wav'"},
      {"a=b", "'a=b'"},
      {"a\\b", "'a\\b'"},
      {"#x", "'#x'"},
      {"x#", "x#"},
      {"~user", "'~user'"},
      {"{", "'{'"},
      {"a{b}", "a{b}"},
      {"it's.wav", "\"it's.wav\""},
      {"it's $5.wav", "'it'\\''s $5.wav'"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\nb", "''$'\\n''b'"},
      {"a\n", "'a'$'\\n'"},
      {"a\t\x7f", "'a'$'\\t\\177'"},
      {"\x1b[31mred", "''$'\\033''[31mred'"},
      {"it's\n", "'it'\\''s'$'\\n'"},
      {"\n'", "''$'\\n'\\'''"},
      {"caf\xc3\xa9.wav", "caf\xc3\xa9.wav"},             // UTF-8 is shown
      {"caf\xe9.wav", "'caf'$'\\351''.wav'"},             // Latin-1 is not
      {"a\xc2\x9b" "b", "'a'$'\\302\\233''b'"},           // a C1 control
      {"a\xe2\x82", "'a'$'\\342\\202'"},                  // cut short
      {"\xc0\xaf", "''$'\\300\\257'"},                    // overlong
      {"\xed\xa0\x80", "''$'\\355\\240\\200'"},           // a surrogate
      {"\xf4\x90\x80\x80", "''$'\\364\\220\\200\\200'"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(shell_escaped(c.name), c.quoted) << c.quoted;
}

TEST(shown_name, OnlyUnshowableNamesAreQuotedAndOnlyOnATerminal) {
  EXPECT_EQ(command::shown_name("my take.wav", true), "my take.wav");
  EXPECT_EQ(command::shown_name("a\nb", false), "a\nb");
  EXPECT_EQ(command::shown_name("a\nb", true), "'a'$'\\n''b'");
  EXPECT_EQ(command::shown_text("in x\x1b[2J\xff: No such file", true), "in x?[2J?: No such file");
  EXPECT_EQ(command::shown_text("in x\x1b[2J\xff: No such file", false), "in x\x1b[2J\xff: No such file");
}

// A name that would turn the screen red and forge a line of its own.
const std::string forged = "red\x1b[31m\nzovik: fake.zk7: ok";
const std::string forged_quoted = "'red'$'\\033''[31m'$'\\n''zovik: fake.zk7: ok";

TEST_F(command_test, ANameWithAnEscapeAndANewlineIsQuotedOnATerminal) {
  put(forged + ".wav", pcm_wave(test_signal(8000), 8000, 1, 16));
  int status = -1;
  // Progress lines and the finished line on standard error.
  const std::string encoded = on_terminal(program_path("zovik"), {"encode", forged + ".wav"}, dir().path(), &status);
  EXPECT_EQ(status, 0) << encoded;
  EXPECT_NE(encoded.find(forged_quoted + ".wav': done"), std::string::npos) << encoded;
  EXPECT_EQ(encoded.find("\x1b[31m"), std::string::npos) << encoded;
  // "FILE: ok" on standard output.
  const std::string tested = on_terminal(program_path("zovik"), {"test", forged + ".zk7"}, dir().path(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(tested, forged_quoted + ".zk7': ok\r\n");
  // A message on standard error.
  const std::string missing = on_terminal(program_path("zovik"), {"test", "-q", forged}, dir().path(), &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(missing, "zovik: " + forged_quoted + "': cannot open: No such file or directory\r\n");

  // To a pipe, the same message keeps the name's bytes.
  const run_result piped = zovik({"test", "-q", forged});
  EXPECT_EQ(piped.err, "zovik: " + forged + ": cannot open: No such file or directory\n");
}

}  // namespace
}  // namespace zovik::testing
