// The environment of the merge's re-execution under its allocator: what the
// re-executed program starts with, and that it puts the user's back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli/MergeAllocator.h"

namespace {

std::optional<std::string> Get(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void Put(const char* name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

TEST(MergeAllocator, TheUsersEnvironmentComesBackAfterTheReexecution) {
  struct Case {
    std::optional<std::string> preload, hugePages;
    std::string expectedPreload, expectedHugePages;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "/lib/alloc.so", "1"},
      {"", std::nullopt, "/lib/alloc.so", "1"},
      {"/opt/mine.so", std::nullopt, "/lib/alloc.so:/opt/mine.so", "1"},
      {"/opt/mine.so", "0", "/lib/alloc.so:/opt/mine.so", "0"},  // the user's choice stands
  };
  const std::optional<std::string> savedPreload = Get("LD_PRELOAD"), savedHugePages = Get("MIMALLOC_LARGE_OS_PAGES");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedPreload + " / " + c.expectedHugePages);
    Put("LD_PRELOAD", c.preload);
    Put("MIMALLOC_LARGE_OS_PAGES", c.hugePages);
    EXPECT_FALSE(cli::RestoreEnvironmentAfterReexec());  // not a re-execution

    cli::SetEnvironmentForReexec("/lib/alloc.so");
    EXPECT_EQ(Get("LD_PRELOAD"), c.expectedPreload);
    EXPECT_EQ(Get("MIMALLOC_LARGE_OS_PAGES"), c.expectedHugePages);

    EXPECT_TRUE(cli::RestoreEnvironmentAfterReexec());
    EXPECT_EQ(Get("LD_PRELOAD"), c.preload);
    EXPECT_EQ(Get("MIMALLOC_LARGE_OS_PAGES"), c.hugePages);
    // Nothing of the re-execution is left to be inherited or to count again.
    EXPECT_FALSE(cli::RestoreEnvironmentAfterReexec());
    for (const char* marker :
         {"QUORVANE_REEXECUTED", "QUORVANE_BEFORE_LD_PRELOAD", "QUORVANE_BEFORE_MIMALLOC_LARGE_OS_PAGES"})
      EXPECT_EQ(Get(marker), std::nullopt) << marker;
  }
  Put("LD_PRELOAD", savedPreload);
  Put("MIMALLOC_LARGE_OS_PAGES", savedHugePages);
}

}  // namespace
