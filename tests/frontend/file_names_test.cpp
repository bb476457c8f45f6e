/*
 * Pins when a file name gets a default extension: set_default_extension changes the string in
 * place and returns whether it did. A dot after the last slash prevents the change, one in a
 * directory name does not.
 */
#include "frontend/file_names.h"

#include <gtest/gtest.h>

namespace zovik {
namespace {

struct extension_case {
  const char* name;
  const char* extension;
  bool added;
  const char* result;
};

TEST(SetDefaultExtension, AppendsOnlyWhenTheLastComponentHasNoDot) {
  const extension_case cases[] = {
      {"song", "wav", true, "song.wav"},
      {"out", "zk7", true, "out.zk7"},
      {"song.zk7", "zk7", false, "song.zk7"},
      {"out.dat", "zk7", false, "out.dat"},
      {"dir.x/song", "wav", true, "dir.x/song.wav"},
      {"dir/song.x", "wav", false, "dir/song.x"},
      {"song", "wave", true, "song.wav"},  // at most three characters of the extension
      {"", "wav", true, ".wav"},
  };
  for (const extension_case& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(set_default_extension(name, c.extension), c.added) << c.name;
    EXPECT_EQ(name, c.result);
  }
}

TEST(SetDefaultExtension, LongNamesAreKeptWhole) {
  std::string name(300, 'a');
  EXPECT_TRUE(set_default_extension(name, "wav"));
  // 304 characters: the 300 given, the dot and three of extension.
  EXPECT_EQ(name, std::string(300, 'a') + ".wav");
}

}  // namespace
}  // namespace zovik
