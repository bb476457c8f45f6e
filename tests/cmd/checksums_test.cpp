// Checksum records: zovik encode and decode write the size and SHA-256 of
// each output as sha256sum writes its lines, and zovik test --checksums
// names every listed file that is missing, changed or cut. sha256sum, an
// implementation of its own, gives the expected lines and must agree on
// every verdict.
#include <random>

#include "cmd/checksum_lines.h"
#include "command_fixture.h"

namespace zovik::testing {
namespace {

// expected_entry reads the file and runs sha256sum at the moment of the call, so a test has to
// call it while the output is still as the command wrote it.
class checksums_test : public command_test {
 protected:
  // Speech from espeak-ng, or the test signal where it is not installed.
  bytes recording() {
    // The exit status makes the choice: a shell that cannot find the program returns non-zero, and
    // the generated signal is used.
    if (shell("espeak-ng -w speech.wav 'Every copy of the archive is checked against its record.' "
              ">/dev/null 2>&1")
            .status == 0)
      return get("speech.wav");
    return pcm_wave(test_signal(60000), 22050, 1, 16);
  }
  // What sha256sum writes for `name`, with the size note before it.
  std::string expected_entry(const std::string& name) {
    // Single quotes keep spaces, newlines and backslashes literal for the shell; a name must not
    // hold a single quote itself.
    const std::string quoted = "'" + name + "'";
    const run_result sum = shell("sha256sum -- " + quoted);
    // ASSERT_EQ can be used only in functions returning void, so a failure is recorded here and
    // the helper still returns.
    EXPECT_EQ(sum.status, 0) << sum.err;
    // sum.out brings its own newline, so entries can be joined with + to form a whole record.
    return "# " + std::to_string(get(name).size()) + " bytes\n" + sum.out;
  }
  std::string text(const std::string& name) {
    const bytes content = get(name);
    return std::string(content.begin(), content.end());
  }
  // Counts matches that do not overlap: "aa" is found once in "aaa". part must not be empty, or at
  // would stop advancing.
  std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++found;
    return found;
  }
};

TEST_F(checksums_test, EachOutputGetsTheLineSha256sumWritesForIt) {
  const bytes speech = recording();
  // sha256sum escapes a newline or backslash in a name and starts that line with a backslash;
  // spaces, even at the edges, stay as they are.
  const std::vector<std::string> names = {"plain", "with space", "new\nline", "back\\slash", " edges "};
  // One job keeps the record in the order of the arguments, which the joined expected text depends
  // on.
  std::vector<std::string> args = {"encode", "-q", "-j", "1", "--checksums", "SUMS"};
  for (const std::string& name : names) {
    put(name + ".wav", speech);
    args.push_back(name + ".wav");
  }
  ASSERT_EQ(zovik(args).status, 0);
  std::string expected;
  for (const std::string& name : names) expected += expected_entry(name + ".zk7");
  EXPECT_EQ(text("SUMS"), expected);
  // sha256sum skips lines that start with #, so the size notes pass even under --strict, which
  // fails on malformed lines.
  EXPECT_EQ(shell("sha256sum --strict -c SUMS >/dev/null").status, 0);
  const run_result checked = zovik({"test", "-q", "--checksums", "SUMS"});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.err, "");

  // Decoding records its WAVE files the same way.
  ASSERT_EQ(zovik({"decode", "-q", "-j", "1", "--checksums", "WAVES", "-d", "wav", "plain.zk7", "new\nline.zk7"}).status, 0);
  // The recorded name includes the folder given with -d, so the record can be checked from the
  // directory the command ran in.
  EXPECT_EQ(text("WAVES"), expected_entry("wav/plain.wav") + expected_entry("wav/new\nline.wav"));
  EXPECT_EQ(zovik({"test", "-q", "--checksums", "WAVES"}).status, 0);
}

// A re-run adds to the record; an output written again replaces its entry,
// so that no file is listed twice with an old sum beside the new.
TEST_F(checksums_test, ARerunAddsToTheRecordAndAReplacedOutputKeepsOneEntry) {
  put("a.wav", pcm_wave(test_signal(5000), 8000, 1, 16));
  put("b.wav", pcm_wave(test_signal(7000), 8000, 1, 16));
  ASSERT_EQ(zovik({"encode", "-q", "--checksums", "SUMS", "a.wav"}).status, 0);
  // a.zk7 exists and is skipped, yet its entry has to stay, with b.zk7 added after it.
  ASSERT_EQ(zovik({"encode", "-q", "--checksums", "SUMS", "--skip-existing", "a.wav", "b.wav"}).status, 0);
  EXPECT_EQ(text("SUMS"), expected_entry("a.zk7") + expected_entry("b.zk7"));
  // A shorter input changes both the size and the digest of a.zk7, so an entry left from the first
  // run would not match.
  put("a.wav", pcm_wave(test_signal(3000), 8000, 1, 16));
  ASSERT_EQ(zovik({"encode", "-q", "-f", "--checksums", "SUMS", "a.wav"}).status, 0);
  // The replaced entry moves to the end rather than keeping its old place.
  EXPECT_EQ(text("SUMS"), expected_entry("b.zk7") + expected_entry("a.zk7"));
  EXPECT_EQ(shell("sha256sum -c SUMS >/dev/null").status, 0);
}

TEST_F(checksums_test, TestNamesEachListedFileThatIsMissingChangedOrCut) {
  const bytes speech = recording();
  std::vector<std::string> args = {"encode", "-q", "-j", "1", "--checksums", "SUMS"};
  for (const char* name : {"good", "gone", "grown", "flipped", "cut"}) {
    put(std::string(name) + ".wav", speech);
    args.push_back(std::string(name) + ".wav");
  }
  ASSERT_EQ(zovik(args).status, 0);
  // All five inputs hold the same bytes, so good.zk7 supplies the intact content for each damaged
  // file.
  const bytes zk7 = get("good.zk7");
  std::filesystem::remove(dir() / "gone.zk7");
  bytes grown = zk7;
  grown.push_back(0);
  put("grown.zk7", grown);
  bytes flipped = zk7;
  // One flipped bit leaves the size as recorded, so only the digest can reveal it.
  flipped[zk7.size() / 2] ^= 0x10;
  put("flipped.zk7", flipped);
  // Cutting 100 bytes changes the size and also ends the stream early, so both reasons are
  // expected in one message.
  put("cut.zk7", bytes(zk7.begin(), zk7.end() - 100));
  const run_result run = zovik({"test", "--checksums", "SUMS"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "good.zk7: ok\n");
  const std::string size = std::to_string(zk7.size());
  // Each message must occur exactly once, in whatever order. The one for cut.zk7 stops at its last
  // colon, leaving the detail after it unchecked.
  for (const std::string& line : std::vector<std::string>{
           "zovik: gone.zk7: missing\n",
           "zovik: grown.zk7: size changed: " + std::to_string(zk7.size() + 1) + " bytes, " + size + " when recorded\n",
           "zovik: flipped.zk7: digest changed\n",
           "zovik: cut.zk7: size changed: " + std::to_string(zk7.size() - 100) + " bytes, " + size +
               " when recorded; the stream ends early: ",
           "zovik: 5 files: 1 ok, 4 failed\n",
       })
    EXPECT_EQ(count(run.err, line), 1u) << line << " in\n" << run.err;
  // sha256sum finds the same four.
  const run_result sums = shell("sha256sum -c SUMS 2>/dev/null");
  EXPECT_EQ(sums.status, 1);
  EXPECT_EQ(sums.out,
            "good.zk7: OK\ngone.zk7: FAILED open or read\ngrown.zk7: FAILED\nflipped.zk7: FAILED\ncut.zk7: FAILED\n");
}

// Every single-bit flip and every cut of a real recording's stream changes
// its bytes, and so its digest: not one of 2000 damaged copies may pass.
// One run checks them all, as sha256sum does.
TEST_F(checksums_test, EveryOneOfTwoThousandDamagedCopiesIsCaught) {
  put("speech.wav", recording());
  ASSERT_EQ(zovik({"encode", "-q", "--checksums", "ONE", "speech.wav"}).status, 0);
  const bytes zk7 = get("speech.zk7");
  const std::string entry = text("ONE");
  // entry is the size note, a newline, then the digest line. note keeps the first part with its
  // newline, and line the rest.
  const std::string line = entry.substr(entry.find('\n') + 1);
  const std::string note = entry.substr(0, entry.find('\n') + 1);
  // A fixed seed gives the same damage on every run, so a failing copy can be reproduced.
  std::mt19937 random(2027);
  std::string record;
  std::string clean_record;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "copy" + std::to_string(i) + ".zk7";
    bytes copy = zk7;
    // Copies 0 to 999 get one flipped bit and keep their size. The others are cut to between 0 and
    // size - 1 bytes, so each loses at least one.
    if (i < 1000)
      copy[random() % copy.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    else
      copy.resize(random() % copy.size());
    put(name, copy);
    // Each copy is listed with the size and digest of the intact stream. The substr keeps the 64
    // digits and the two spaces, 66 characters, and the copy's name follows.
    record += note + line.substr(0, line.find("  ") + 2) + name + "\n";
    // Twenty intact copies, listed the same way in a second record, must pass; this shows that the
    // failures come from the damage and not from how the records are built.
    if (i < 20) {
      put("clean" + name, zk7);
      clean_record += note + line.substr(0, line.find("  ") + 2) + "clean" + name + "\n";
    }
  }
  put("ALL", bytes(record.begin(), record.end()));
  put("CLEAN", bytes(clean_record.begin(), clean_record.end()));
  const run_result damaged = zovik({"test", "-q", "--checksums", "ALL"});
  EXPECT_EQ(damaged.status, 1);
  for (int i = 0; i < 2000; ++i) {
    const std::string named = "zovik: copy" + std::to_string(i) + ".zk7: ";
    // Stopping at the first mismatch also protects the compare below, which needs named to be
    // present in the text.
    ASSERT_EQ(count(damaged.err, named), 1u) << named;
    // The reason must follow the name directly. A cut copy is reported by its size, whatever its
    // digest.
    const std::string why = i < 1000 ? "digest changed" : "size changed";
    ASSERT_EQ(damaged.err.compare(damaged.err.find(named) + named.size(), why.size(), why), 0) << named;
  }
  EXPECT_TRUE(damaged.err.ends_with("zovik: 2000 files: 0 ok, 2000 failed\n"));
  const run_result sums = shell("sha256sum --quiet -c ALL 2>/dev/null");
  EXPECT_EQ(sums.status, 1);
  // With --quiet sha256sum prints no OK lines, so its output holds just the failures.
  EXPECT_EQ(count(sums.out, ": FAILED\n"), 2000u);
  EXPECT_EQ(zovik({"test", "-q", "--checksums", "CLEAN"}).status, 0);
  EXPECT_EQ(shell("sha256sum --quiet -c CLEAN").status, 0);
}

TEST_F(checksums_test, ARecordThatIsNotOneIsRefusedLineByLine) {
  const std::string digest(64, 'a');
  const std::string text = "# a comment\n" + digest + "  missing.zk7\n" + digest.substr(1) + "  short.zk7\n" + "\\" +
                           digest + "  bad\\tescape\n" + digest + "\tone.zk7\n";
  put("SUMS", bytes(text.begin(), text.end()));
  // The malformed lines do not stop the run: the valid entry, which has no size note, is still
  // looked up and reported missing.
  const run_result run = zovik({"test", "-q", "--checksums", "SUMS"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zovik: missing.zk7: missing\n"
            "zovik: SUMS: line 3: not a SHA-256 checksum line\n"
            "zovik: SUMS: line 4: not a SHA-256 checksum line\n"
            "zovik: SUMS: line 5: not a SHA-256 checksum line\n");
  put("EMPTY", {});
  EXPECT_EQ(zovik({"test", "--checksums", "EMPTY"}).err, "zovik: EMPTY: lists no checksums\n");
}

// The escaping of names read back as written, by the record's own reader.
TEST(checksum_lines, EveryNameComesBackAsItWasWritten) {
  const std::string digest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  std::string text;
  // "a\\nb" holds a backslash and the letter n, which must not come back as a newline; "\r\n" must
  // keep its carriage return, and "x*" its star.
  const std::vector<std::string> names = {"a", "two  spaces", "\\", "\n", "a\\nb", "\r\n", " lead", "x*"};
  // The name's length serves as the size, so the reader's callback can tell that each size stayed
  // with its own name.
  for (const std::string& name : names) text += command::checksum_entry_text(name, name.size(), digest);
  std::istringstream in(text);
  std::vector<std::string> read;
  command::read_checksum_record(
      in,
      [&](const command::checksum_entry& entry) {
        read.push_back(entry.name);
        EXPECT_EQ(entry.digest, digest);
        EXPECT_EQ(entry.size, entry.name.size());
      },
      [](std::size_t line) { ADD_FAILURE() << "line " << line; });
  EXPECT_EQ(read, names);
}

}  // namespace
}  // namespace zovik::testing
