// How outputs are named.
#include <gtest/gtest.h>

#include "cmd/output_names.h"

namespace zovik::command {
namespace {

// The extension starts at the last dot after the last slash, so "dir.v2/take" keeps its
// directory's dot and gains ".zk7". A dot that opens the name starts no extension, and the lone
// dot of "trailing." is replaced rather than doubled.
TEST(OutputNames, TheLastExtensionOfTheLastComponentIsReplaced) {
  const std::pair<const char*, const char*> cases[] = {
      {"speech.wav", "speech.zk7"},   {"take.one.wav", "take.one.zk7"}, {"dir.v2/take", "dir.v2/take.zk7"},
      {".hidden", ".hidden.zk7"},     {"a/.hidden", "a/.hidden.zk7"},   {"noext", "noext.zk7"},
      {"trailing.", "trailing.zk7"},  {"/abs/x.flac", "/abs/x.zk7"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(replace_extension(name, ".zk7"), expected) << name;
}

TEST(OutputNames, DirectoryOutputAndStandardInputDecideWhereEachGoes) {
  EXPECT_EQ(output_names({"a/b.wav", "c.wav"}, {".zk7", std::nullopt, "out"}),
            (std::vector<std::string>{"out/b.zk7", "out/c.zk7"}));
  // A directory that already ends in a slash gets no second one.
  EXPECT_EQ(output_names({"a/b.wav"}, {".zk7", std::nullopt, "out/"}), (std::vector<std::string>{"out/b.zk7"}));
  EXPECT_EQ(output_names({"b.zk7"}, {".wav", "x.wav", std::nullopt}), (std::vector<std::string>{"x.wav"}));
  // Standard input has no name to derive from, so "-" stays "-" even with a directory given; an
  // explicit output name still wins.
  EXPECT_EQ(output_names({"-"}, {".zk7", std::nullopt, "out"}), (std::vector<std::string>{"-"}));
  EXPECT_EQ(output_names({"-"}, {".zk7", "named.zk7", std::nullopt}), (std::vector<std::string>{"named.zk7"}));
}

}  // namespace
}  // namespace zovik::command
