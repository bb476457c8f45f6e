/*
 * Checks shared_library against the real loader: a failed load or lookup must throw a
 * conversion_error naming what was sought, and a successful lookup must fill a typed function
 * pointer that can be called. Both failure tests read the message through failure_of.
 */
#include "cmd/shared_library.h"

#include <gtest/gtest.h>

#include <string>

#include "cmd/conversion_error.h"
#include "cmd/sndfile_library.h"

namespace zovik::command {
namespace {

// An attempt that throws nothing yields an empty string, which fails the caller's search for the
// message. Other exception types pass through to the test.
std::string failure_of(void (*attempt)()) {
  try {
    attempt();
  } catch (const conversion_error& error) {
    return error.what();
  }
  return "";
}

TEST(SharedLibrary, ALibraryThatCannotBeLoadedIsNamedInTheFailure) {
  const std::string said = failure_of([] { shared_library("libzovik-absent.so.0"); });
  EXPECT_NE(said.find("cannot load libzovik-absent.so.0"), std::string::npos) << said;
}

TEST(SharedLibrary, AMissingFunctionIsNamedInTheFailure) {
  const std::string said = failure_of([] {
    int (*function)() = nullptr;
    shared_library(ZOVIK_SNDFILE_SONAME).find("sf_no_such_function", function);
  });
  EXPECT_NE(said.find("lacks sf_no_such_function"), std::string::npos) << said;
}

// The functions found are libsndfile's own: its version string names it.
TEST(SharedLibrary, FindsTheFunctionsOfTheLibrary) {
  const char* (*version)() = nullptr;
  shared_library(ZOVIK_SNDFILE_SONAME).find("sf_version_string", version);
  ASSERT_NE(version, nullptr);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::string(version()).rfind("libsndfile", 0), 0u) << version();
  EXPECT_NE(sndfile().open_fd, nullptr);
}

}  // namespace
}  // namespace zovik::command
