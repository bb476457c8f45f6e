// What both kinds of program do with their outputs, run as a user runs
// them over one table: zovik402 (zovik401 is the same program) and, where
// it is built, the zovik command with -f. A symbolic link is followed and
// the file it leads to replaced, except a link planted in a shared sticky
// directory; a replacement keeps the old file's permissions, owner and
// group but never set-uid or set-gid; a signal leaves no temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "codec/codec_harness.h"
#include "reliability/child_process.h"

namespace zovik::testing {
namespace {

namespace fs = std::filesystem;

struct program_kind {
  const char* program;
  // The arguments that decode `zk7` into `wav`, replacing it if it exists.
  std::vector<std::string> (*decoding)(const std::string& zk7, const std::string& wav);
  // Standard error when the link `link` is not followed.
  std::string (*link_refusal)(const std::string& link);
};

void PrintTo(const program_kind& kind, std::ostream* out) { *out << kind.program; }

std::vector<std::string> zovik402_decoding(const std::string& zk7, const std::string& wav) { return {"d", zk7, wav}; }
// The historical programs' one failure for an output they cannot have.
std::string zovik402_refusal(const std::string& link) { return "Error opening output file: " + link + "\n"; }

#ifdef ZOVIK_COMMAND_BUILT
std::vector<std::string> zovik_decoding(const std::string& zk7, const std::string& wav) {
  return {"decode", "-q", "-f", "-o", wav, zk7};
}
std::string zovik_refusal(const std::string& link) {
  return "zovik: " + link +
         ": a symbolic link in a shared sticky directory, owned by neither you nor the directory's owner: not "
         "followed\n";
}
#endif

const program_kind kinds[] = {
    {"zovik402", zovik402_decoding, zovik402_refusal},
#ifdef ZOVIK_COMMAND_BUILT
    {"zovik", zovik_decoding, zovik_refusal},
#endif
};

// A user that is not the one running the tests, to own links and folders.
constexpr uid_t someone_else = 65534;

struct stat status_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

mode_t mode_of(const fs::path& path) { return status_of(path).st_mode & 07777; }

// What open_file_of finds, once it finds something; empty after 10 s.
std::string wait_for_open_output(pid_t pid, const fs::path& folder, const std::set<std::string>& known) {
  for (int i = 0; i < 1000; ++i) {
    if (std::string found = open_file_of(pid, folder, known); !found.empty()) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

mode_t mode_through(const std::string& open_file) {
  struct stat info {};
  EXPECT_EQ(stat(open_file.c_str(), &info), 0) << open_file;
  return info.st_mode & 07777;
}

class BothPrograms : public ::testing::TestWithParam<program_kind> {
 protected:
  // in.zk7, and what zovik402 decodes it to.
  void SetUp() override {
    write_file(dir / "in.wav", mono8(test_tone(3000)));
    ASSERT_EQ(run_program(program_path("zovik402"), {"e", "in", "in"}, dir.path()).status, 0);
    ASSERT_EQ(run_program(program_path("zovik402"), {"d", "in", "reference"}, dir.path()).status, 0);
    zk7 = read_file(dir / "in.zk7");
    decoded = read_file(dir / "reference.wav");
    for (const char* name : {"in.wav", "reference.wav"}) fs::remove(dir / name);
  }
  std::string program() const { return program_path(GetParam().program); }
  run_result decode(const std::string& into, const child_conditions& conditions = {}) {
    return run_under(program(), GetParam().decoding("in.zk7", into), dir.path(), conditions);
  }
  temp_dir dir;
  bytes zk7;
  bytes decoded;
};

std::string kind_name(const ::testing::TestParamInfo<program_kind>& info) { return info.param.program; }

INSTANTIATE_TEST_SUITE_P(Kinds, BothPrograms, ::testing::ValuesIn(kinds), kind_name);

// Through a link, to another folder or to none yet, the file it leads to is
// written and the link stays; a device behind a link is written directly.
TEST_P(BothPrograms, ALinkIsFollowedAndTheFileItLeadsToReplaced) {
  fs::create_directory(dir / "store");
  write_file(dir / "store" / "real.wav", bytes(5, 9));
  fs::create_symlink("store/real.wav", dir / "link.wav");
  fs::create_symlink("store/made.wav", dir / "dangling.wav");
  fs::create_symlink("/dev/null", dir / "null.wav");
  for (const char* link : {"link.wav", "dangling.wav", "null.wav"}) {
    const run_result result = decode(link);
    EXPECT_EQ(result.status, 0) << link << ": " << result.err;
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
  }
  EXPECT_EQ(read_file(dir / "store" / "real.wav"), decoded);
  EXPECT_EQ(read_file(dir / "store" / "made.wav"), decoded);
  EXPECT_EQ(files_in(dir / "store"), (std::set<std::string>{"real.wav", "made.wav"}));
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"in.zk7", "store", "link.wav", "dangling.wav", "null.wav"}));
}

// A new output gets the permissions of any new file under the umask; an
// output that is replaced keeps its own.
TEST_P(BothPrograms, PermissionsAreThoseOfANewFileOrOfTheFileReplaced) {
  write_file(dir / "kept.wav", bytes(10, 0));
  ASSERT_EQ(chmod((dir / "kept.wav").c_str(), 0604), 0);
  child_conditions conditions;
  conditions.umask = 027;
  ASSERT_EQ(decode("new.wav", conditions).status, 0);
  ASSERT_EQ(decode("kept.wav", conditions).status, 0);
  EXPECT_EQ(mode_of(dir / "new.wav"), 0640u);
  EXPECT_EQ(mode_of(dir / "kept.wav"), 0604u);
  EXPECT_EQ(read_file(dir / "kept.wav"), decoded);
  EXPECT_EQ(read_file(dir / "new.wav"), decoded);
}

// Run by root, a replacement goes on belonging to whom the old file
// belonged, and new content never runs with anyone's rights.
TEST_P(BothPrograms, AReplacementKeepsItsOwnerAndGroupAndNeverSetIds) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: only root may give the old file to another user";
  struct owner_case {
    const char* name;
    uid_t user;
    gid_t group;
    mode_t old_mode;
    mode_t new_mode;
  };
  const owner_case cases[] = {
      {"theirs.wav", someone_else, someone_else, 06755, 0755},
      {"group.wav", 0, someone_else, 02640, 0640},
      {"sticky.wav", someone_else, 0, 05600, 01600},
  };
  for (const owner_case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.name;
    write_file(file, bytes(7, 0x33));
    ASSERT_EQ(chown(file.c_str(), c.user, c.group), 0);
    ASSERT_EQ(chmod(file.c_str(), c.old_mode), 0);
    const run_result result = decode(c.name);
    EXPECT_EQ(result.status, 0) << result.err;
    const struct stat after = status_of(file);
    EXPECT_EQ(after.st_uid, c.user);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.new_mode);
    EXPECT_EQ(read_file(file), decoded);
  }
}

// The kernel's protected_symlinks rule, kept even where the kernel does
// not enforce it: in a sticky folder anyone may write (as /tmp), a link
// owned by neither the user (root here) nor the folder's owner is not
// followed. Giving the link to another user needs root.
TEST_P(BothPrograms, ALinkPlantedInASharedStickyFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: only root may give a link to another user (lchown)";
  struct planted_case {
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
  };
  const planted_case cases[] = {
      {01777, 0, someone_else, false},
      {01777, someone_else, someone_else, true},  // the folder's owner's link
      {01777, someone_else, 0, true},             // the user's own link
      {0777, 0, someone_else, true},              // not sticky: anyone could replace the link anyway
  };
  const bytes victim_content(7, 0x33);
  int number = 0;
  for (const planted_case& c : cases) {
    const std::string place = "case" + std::to_string(number++);
    SCOPED_TRACE(place);
    const fs::path shared = dir / place / "shared";
    const fs::path victim = dir / place / "victim" / "out.wav";
    fs::create_directories(shared);
    fs::create_directories(victim.parent_path());
    ASSERT_EQ(chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
    write_file(victim, victim_content);
    fs::create_symlink("../victim/out.wav", shared / "out.wav");
    ASSERT_EQ(lchown((shared / "out.wav").c_str(), c.link_owner, c.link_owner), 0);

    const std::string link = place + "/shared/out.wav";
    const run_result result = decode(link);
    EXPECT_EQ(result.status, c.followed ? 0 : 1);
    EXPECT_EQ(result.err, c.followed ? "" : GetParam().link_refusal(link));
    EXPECT_EQ(read_file(victim), c.followed ? decoded : victim_content);
    EXPECT_EQ(fs::read_symlink(shared / "out.wav"), "../victim/out.wav");
    EXPECT_EQ(files_in(shared), std::set<std::string>{"out.wav"});
    EXPECT_EQ(files_in(victim.parent_path()), std::set<std::string>{"out.wav"});
  }
}

// A FIFO as input holds the decoder inside its loop for as long as the test
// wants: the temporary file is open, to nobody but its owner although the
// file it replaces may be read by others, and a signal then ends the run by
// the same signal, leaving the old file as it was. Where the file system
// makes files without a name, the unfinished one never appears in the
// directory, and not even a kill, which no handler sees, leaves it there.
TEST_P(BothPrograms, ASignalRemovesTheTemporaryFileAndEndsTheRunByTheSameSignal) {
  std::signal(SIGPIPE, SIG_IGN);  // a program that died early must fail the test, not end it
  write_file(dir / "out.wav", bytes(33, 0x44));
  ASSERT_EQ(chmod((dir / "out.wav").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir / "cut.zk7").c_str(), 0600), 0);
  const std::set<std::string> before = files_in(dir.path());
  const bool unnamed = holds_unnamed_files(dir.path());
  std::vector<int> signals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  if (unnamed) signals.push_back(SIGKILL);
  for (int signal_number : signals) {
    SCOPED_TRACE(strsignal(signal_number));
    const pid_t pid = start_program(program(), GetParam().decoding("cut.zk7", "out.wav"), dir.path(), -1, -1, -1);
    const int feed = open((dir / "cut.zk7").c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    ASSERT_TRUE(write_all(feed, bytes(zk7.begin(), zk7.begin() + static_cast<std::ptrdiff_t>(zk7.size() / 2))));
    const std::string temporary = wait_for_open_output(pid, dir.path(), before);
    const mode_t mode_while_written = temporary.empty() ? 0777 : mode_through(temporary);
    const std::set<std::string> while_written = files_in(dir.path());
    kill(pid, signal_number);
    const int status = wait_for(pid);
    close(feed);
    ASSERT_FALSE(temporary.empty()) << "no temporary file was opened";
    EXPECT_EQ(mode_while_written & 077, 0u) << std::oct << mode_while_written;
    if (unnamed) {
      EXPECT_EQ(while_written, before);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(files_in(dir.path()), before);
    EXPECT_EQ(read_file(dir / "out.wav"), bytes(33, 0x44));
    EXPECT_EQ(mode_of(dir / "out.wav"), 0644u);
  }
}

// A kernel that links an open file by its descriptor alone only for the
// privileged (older kernels do so): the output is named through /proc, a
// new one as well as a replacement, each is whole and nothing else is left.
// The refused way is tried once per run, not again for every output.
class RefusedDescriptorLinks {
 public:
  RefusedDescriptorLinks() {
    conditions.environment = {"LD_PRELOAD=" DESCRIPTOR_LINKS_REFUSED_PATH,
                              "ZOVIK_REFUSED_LINKS=" + (record_dir / "refusals").string()};
  }
  std::size_t refusals() const {
    if (!fs::exists(record_dir / "refusals")) return 0;
    const bytes lines = read_file(record_dir / "refusals");
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
  }
  child_conditions conditions;

 private:
  temp_dir record_dir;
};

TEST_P(BothPrograms, WhereLinksByDescriptorAreRefusedOutputsAreNamedThroughProc) {
  if (sanitized_build) GTEST_SKIP() << "a sanitized build takes no preloaded library";
  if (!holds_unnamed_files(dir.path())) GTEST_SKIP() << "this file system makes no files without a name";
  RefusedDescriptorLinks kernel;
  write_file(dir / "old.wav", bytes(33, 0x44));
  for (const char* output : {"new.wav", "old.wav"}) {
    const run_result result = decode(output, kernel.conditions);
    EXPECT_EQ(result.status, 0) << output << ": " << result.err;
    EXPECT_EQ(read_file(dir / output), decoded) << output;
  }
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"in.zk7", "new.wav", "old.wav"}));
  EXPECT_EQ(kernel.refusals(), 2u);
}

#ifdef ZOVIK_COMMAND_BUILT
TEST(ManyOutputs, WhereLinksByDescriptorAreRefusedEachRunTriesThemOnce) {
  if (sanitized_build) GTEST_SKIP() << "a sanitized build takes no preloaded library";
  temp_dir dir;
  if (!holds_unnamed_files(dir.path())) GTEST_SKIP() << "this file system makes no files without a name";
  write_file(dir / "in.wav", mono8(test_tone(3000)));
  ASSERT_EQ(run_program(program_path("zovik402"), {"e", "in", "in"}, dir.path()).status, 0);
  ASSERT_EQ(run_program(program_path("zovik402"), {"d", "in", "reference"}, dir.path()).status, 0);
  const bytes decoded = read_file(dir / "reference.wav");
  const std::vector<std::string> names{"a", "b", "c"};
  std::vector<std::string> args{"decode", "-q", "-j", "1", "-d", "out"};
  for (const std::string& name : names) {
    fs::copy_file(dir / "in.zk7", dir / (name + ".zk7"));
    args.push_back(name + ".zk7");
  }
  RefusedDescriptorLinks kernel;
  const run_result result = run_under(program_path("zovik"), args, dir.path(), kernel.conditions);
  EXPECT_EQ(result.status, 0) << result.err;
  for (const std::string& name : names) EXPECT_EQ(read_file(dir / "out" / (name + ".wav")), decoded) << name;
  EXPECT_EQ(files_in(dir / "out"), (std::set<std::string>{"a.wav", "b.wav", "c.wav"}));
  EXPECT_EQ(kernel.refusals(), 1u);
}
#endif

}  // namespace
}  // namespace zovik::testing
