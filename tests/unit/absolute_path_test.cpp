// The state of an issue is keyed by its absolute path, which the standard library's lexical
// normal form made before; keys already in users' state files must still match. (Only the
// root spelt "//", which that form keeps as it is, comes out as "/".)
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace kova::platform {
namespace {

std::string LibraryForm(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

TEST(AbsolutePath, MatchesTheStandardLibrarysNormalForm) {
  const char* const cases[] = {
      "issues",
      "issues/",
      "./issues",
      "issues/./one",
      "issues//one",
      "issues/one/..",
      "issues/one/../",
      "issues/..",
      "..",
      "../..",
      "../../../../../../../..",
      ".",
      "./",
      "a/b/c/../../d",
      "/",
      "///a",
      "/..",
      "/../a",
      "/a/./b/",
      "/a//b///c",
      "/a/b/.",
      "/a/b/..",
      "/a/b/../..",
      "/a/b/../../..",
      "a/.../b",
      "a/..b/c",
      "a/b../c",
      ".hidden/x",
      "x/.hidden/..",
  };
  for (const char* path : cases) EXPECT_EQ(AbsolutePath(path), LibraryForm(path)) << path;
}

TEST(AbsolutePath, EmptyIsNoPath) { EXPECT_EQ(AbsolutePath(""), ""); }

TEST(AbsolutePath, FromTheRootTheWorkingDirectoryIsNotDoubled) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir("/"), 0);
  const std::string fromRoot = AbsolutePath("a/b");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(fromRoot, "/a/b");
}

}  // namespace
}  // namespace kova::platform
