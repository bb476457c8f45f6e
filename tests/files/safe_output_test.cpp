// The safe output where a program run cannot show it: the temporary file's
// mode before a byte is written and the mode a replacement ends with, the
// link rule's pieces, and what is refused.
#include "files/safe_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "files/file_error.h"
#include "files/output_target.h"
#include "support/test_support.h"

namespace zovik::files {
namespace {

namespace fs = std::filesystem;
using testing::bytes;
using testing::files_in;
using testing::read_file;
using testing::temp_dir;
using testing::write_file;

const bytes content{'n', 'e', 'w'};

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

mode_t mode_of_open(std::FILE* stream) {
  struct stat info {};
  EXPECT_EQ(fstat(fileno(stream), &info), 0);
  return info.st_mode & 07777;
}

// The test process's umask, for one scope.
class umask_for_scope {
 public:
  explicit umask_for_scope(mode_t mask) : previous_(umask(mask)) {}
  ~umask_for_scope() { umask(previous_); }
  umask_for_scope(const umask_for_scope&) = delete;
  umask_for_scope& operator=(const umask_for_scope&) = delete;

 private:
  mode_t previous_;
};

void write_and_commit(safe_output& out) {
  ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), out.stream()), content.size());
  out.commit();
}

// Another user may open a file only while its mode lets them, and keeps
// what they opened: so the temporary file must allow nobody but its owner
// until it is complete. A new file has its final mode from the start (what
// the umask leaves of 0666); a replacement has at most its owner's part of
// the old mode, narrowed further by the umask, and takes the old mode only
// when it is complete, without set-uid and set-gid.
TEST(SafeOutputLayer, TheTemporaryIsOpenToNobodyElseBeforeAByteIsWritten) {
  struct mode_case {
    std::optional<mode_t> old_mode;  // none: a new file
    mode_t mask;
    mode_t while_written;
    mode_t after;
  };
  const mode_case cases[] = {
      {std::nullopt, 022, 0644, 0644}, {std::nullopt, 077, 0600, 0600}, {0644, 022, 0600, 0644},
      {0604, 0, 0600, 0604},           {0660, 0, 0600, 0660},           {0640, 077, 0600, 0640},
      {0400, 022, 0400, 0400},         {0000, 0, 0000, 0000},           {06755, 022, 0600, 0755},
      {01644, 0, 0600, 01644},
  };
  for (const mode_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "old " << (c.old_mode ? std::to_string(*c.old_mode) : "none") << " umask "
                                    << c.mask);
    temp_dir dir;
    const fs::path target = dir / "out.zk7";
    if (c.old_mode) {
      write_file(target, bytes{'o', 'l', 'd'});
      ASSERT_EQ(chmod(target.c_str(), *c.old_mode), 0);
    }
    const std::set<std::string> before = files_in(dir.path());
    umask_for_scope mask(c.mask);
    safe_output out(target, existing_file::replace);
    EXPECT_EQ(mode_of_open(out.stream()), c.while_written);
    // Without a name, nothing can leave the unfinished file behind.
    if (testing::holds_unnamed_files(dir.path())) {
      EXPECT_EQ(files_in(dir.path()), before);
    }
    write_and_commit(out);
    EXPECT_EQ(mode_of(target), c.after);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);  // readable whoever runs the test
    EXPECT_EQ(read_file(target), content);
    EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"out.zk7"});
  }
}

// The stream holds 64 KiB before it writes to the file, however the
// temporary was made: 8 KiB, twice stdio's own buffer and a file system
// block, are all still in the stream until the output is committed.
TEST(SafeOutputLayer, WritesGatherInTheLargerBuffer) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing" : "new");
    temp_dir dir;
    const fs::path target = dir / "out.zk7";
    if (existing) write_file(target, bytes{'o', 'l', 'd'});
    safe_output out(target, existing_file::replace);
    const bytes written(8192, 0x5A);
    ASSERT_EQ(std::fwrite(written.data(), 1, written.size(), out.stream()), written.size());
    struct stat info {};
    ASSERT_EQ(fstat(fileno(out.stream()), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    out.commit();
    EXPECT_EQ(read_file(target), written);
  }
}

// A link is followed, from the directory it is in, to the file it leads
// to, which is replaced or created; the links stay as they were. A chain
// of links that never ends is refused and changes nothing.
TEST(SafeOutputLayer, LinksAreFollowedToTheFileTheyLeadTo) {
  temp_dir dir;
  fs::create_directories(dir / "links");
  fs::create_directories(dir / "store");
  write_file(dir / "store" / "real", bytes{'o', 'l', 'd'});
  fs::create_symlink("../store/real", dir / "links" / "relative");
  fs::create_symlink(dir / "links" / "relative", dir / "links" / "absolute");
  fs::create_symlink("../store/made", dir / "links" / "dangling");
  struct link_case {
    const char* link;
    const char* target;
  };
  for (const link_case& c : {link_case{"relative", "real"}, link_case{"absolute", "real"}, link_case{"dangling", "made"}}) {
    SCOPED_TRACE(c.link);
    const fs::path link = dir / "links" / c.link;
    const fs::path held = fs::read_symlink(link);
    safe_output out(link, existing_file::replace);
    write_and_commit(out);
    EXPECT_EQ(fs::read_symlink(link), held);
    EXPECT_EQ(read_file(dir / "store" / c.target), content);
  }
  EXPECT_EQ(files_in(dir / "store"), (std::set<std::string>{"real", "made"}));
  EXPECT_EQ(files_in(dir / "links"), (std::set<std::string>{"relative", "absolute", "dangling"}));

  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  try {
    safe_output out(dir / "loop-a", existing_file::replace);
    ADD_FAILURE() << "a loop of links was opened";
  } catch (const file_error& failure) {
    EXPECT_EQ(failure.problem(), file_problem::cannot_open);
    EXPECT_EQ(failure.error(), ELOOP);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
  EXPECT_TRUE(fs::is_symlink(dir / "loop-b"));
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"links", "store", "loop-a", "loop-b"}));
}

// The kernel's protected_symlinks rule, for the effective user: in a
// directory that is sticky and writable by others, only a link of the user
// or of the directory's owner is followed.
TEST(SafeOutputLayer, LinksInSharedStickyDirectoriesAreFollowedOnlyForTheUserOrTheDirectorysOwner) {
  const uid_t user = geteuid();
  const uid_t owner = user + 1;
  const uid_t stranger = user + 2;
  struct rule_case {
    mode_t directory_mode;
    uid_t link_owner;
    bool followed;
  };
  const rule_case cases[] = {
      {S_IFDIR | 01777, stranger, false}, {S_IFDIR | 01777, user, true}, {S_IFDIR | 01777, owner, true},
      {S_IFDIR | 01773, stranger, false}, {S_IFDIR | 0777, stranger, true}, {S_IFDIR | 01775, stranger, true},
  };
  for (const rule_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.directory_mode << std::dec << " link of " << c.link_owner);
    struct stat directory {};
    directory.st_mode = c.directory_mode;
    directory.st_uid = owner;
    struct stat link {};
    link.st_mode = S_IFLNK | 0777;
    link.st_uid = c.link_owner;
    EXPECT_EQ(may_follow_link(link, directory), c.followed);
  }
}

// Without leave to replace, an existing file is refused at once, also
// through a link, and a file that appears while the output is written
// stays: the output is then refused too and leaves nothing behind.
TEST(SafeOutputLayer, AFileThatIsKeptIsNeverReplaced) {
  temp_dir dir;
  const bytes old_content{'o', 'l', 'd'};
  write_file(dir / "there", old_content);
  fs::create_symlink("there", dir / "link");
  for (const char* name : {"there", "link"}) {
    SCOPED_TRACE(name);
    try {
      safe_output out(dir / name, existing_file::keep);
      ADD_FAILURE() << "an existing file was opened";
    } catch (const file_error& failure) {
      EXPECT_EQ(failure.problem(), file_problem::exists);
      EXPECT_EQ(failure.file(), dir / name);
    }
  }
  safe_output out(dir / "late", existing_file::keep);
  ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), out.stream()), content.size());
  write_file(dir / "late", old_content);
  try {
    out.commit();
    ADD_FAILURE() << "a file that appeared was replaced";
  } catch (const file_error& failure) {
    EXPECT_EQ(failure.problem(), file_problem::exists);
  }
  EXPECT_EQ(read_file(dir / "late"), old_content);
  EXPECT_EQ(read_file(dir / "there"), old_content);
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"there", "link", "late"}));
}

// With leave to replace, a file that appears while a new output is written
// is replaced by the output like any old file, and nothing else stays.
TEST(SafeOutputLayer, AFileThatAppearsMeanwhileIsReplacedWhenThatIsAllowed) {
  temp_dir dir;
  safe_output out(dir / "late", existing_file::replace);
  ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), out.stream()), content.size());
  write_file(dir / "late", bytes{'o', 'l', 'd'});
  out.commit();
  EXPECT_EQ(read_file(dir / "late"), content);
  EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"late"});
}

// A directory is no output; a device is written directly and the link that
// leads to it stays.
TEST(SafeOutputLayer, DirectoriesAreRefusedAndDevicesWrittenDirectly) {
  temp_dir dir;
  fs::create_directory(dir / "folder");
  try {
    safe_output out(dir / "folder", existing_file::replace);
    ADD_FAILURE() << "a directory was opened";
  } catch (const file_error& failure) {
    EXPECT_EQ(failure.problem(), file_problem::is_directory);
  }
  fs::create_symlink("/dev/null", dir / "null");
  safe_output out(dir / "null", existing_file::keep);
  EXPECT_FALSE(out.seekable());
  write_and_commit(out);
  EXPECT_TRUE(fs::is_symlink(dir / "null"));
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"folder", "null"}));
}

}  // namespace
}  // namespace zovik::files
