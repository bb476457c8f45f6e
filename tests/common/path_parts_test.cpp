#include "common/path_parts.h"

#include <gtest/gtest.h>

namespace zovik {
namespace {

TEST(PathParts, SplitAtTheLastSlash) {
  struct split_case {
    const char* path;
    const char* directory;
    const char* last;
  };
  const split_case cases[] = {
      {"out.zk7", ".", "out.zk7"},      {"/out.zk7", "/", "out.zk7"},  {"a/b/out.zk7", "a/b", "out.zk7"},
      {"/a/out.zk7", "/a", "out.zk7"},  {"dir/", "dir", ""},           {"", ".", ""},
  };
  for (const split_case& c : cases) {
    EXPECT_EQ(directory_of(c.path), c.directory) << c.path;
    EXPECT_EQ(last_component(c.path), c.last) << c.path;
  }
}

// A link's relative target and a temporary file are placed in the
// directory of another path; a bare name stays bare.
TEST(PathParts, ANameBesideAPathTakesItsDirectory) {
  EXPECT_EQ(beside("out.zk7", ".out.zk7.tmp"), ".out.zk7.tmp");
  EXPECT_EQ(beside("a/b/link", "../store/real"), "a/b/../store/real");
  EXPECT_EQ(beside("/link", "real"), "/real");
  EXPECT_EQ(beside("dir/", "x"), "dir/x");
}

}  // namespace
}  // namespace zovik
