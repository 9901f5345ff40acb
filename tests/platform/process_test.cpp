// The process stand-ins of the preview, and the registry's locked
// read-modify-write that keeps the preview record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Process.h"
#include "platform/Registry.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// The kernel fills in a program's arguments at the end of its exec, a moment
// after the start has been reported.
std::optional<std::vector<std::string>> ArgumentsOnceStarted(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    if (auto arguments = platform::ProcessArguments(pid)) return arguments;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

std::string Sleep() {
  for (const char* path : {"/bin/sleep", "/usr/bin/sleep"})
    if (fs::exists(path)) return fs::canonical(path).string();
  return "sleep";
}

TEST(ProcessTest, AProgramStartsDetachedOrSaysWhyNot) {
  std::string reason;
  const std::optional<pid_t> pid = platform::StartDetached(Sleep(), {"sleep", "30"}, &reason);
  ASSERT_TRUE(pid) << reason;
  EXPECT_EQ(ArgumentsOnceStarted(*pid), (std::vector<std::string>{"sleep", "30"}));
  // Not our child: nothing to wait for, no zombie left when it ends.
  EXPECT_EQ(::waitpid(*pid, nullptr, WNOHANG), -1);
  EXPECT_TRUE(platform::TerminateIfRunning(*pid, Sleep(), [](const auto&) { return true; }));
  EXPECT_TRUE(testsupport::ProcessEndsSoon(*pid));

  const std::optional<pid_t> missing = platform::StartDetached("/nonexistent/Vistrel.exe", {"Vistrel.exe"}, &reason);
  EXPECT_FALSE(missing);
  EXPECT_EQ(reason, "No such file or directory");
}

TEST(ProcessTest, OnlyTheProgramWithTheArgumentsAskedForIsEnded) {
  std::string reason;
  const std::optional<pid_t> pid = platform::StartDetached(Sleep(), {"sleep", "30"}, &reason);
  ASSERT_TRUE(pid) << reason;
  ASSERT_TRUE(ArgumentsOnceStarted(*pid));
  const auto any = [](const std::vector<std::string>&) { return true; };
  // Identifiers of 0 and below name process groups; 0xFFFFFFFF read back as
  // an identifier is -1, every process of the user.
  EXPECT_FALSE(platform::TerminateIfRunning(0, Sleep(), any));
  EXPECT_FALSE(platform::TerminateIfRunning(-1, Sleep(), any));
  EXPECT_FALSE(platform::TerminateIfRunning(static_cast<pid_t>(0xFFFFFFFFu), Sleep(), any));
  // Another program, or other arguments: the identifier was reused.
  EXPECT_FALSE(platform::TerminateIfRunning(*pid, "/nonexistent/Vistrel.exe", any));
  EXPECT_FALSE(platform::TerminateIfRunning(*pid, Sleep(), [](const auto& a) { return a.size() > 2; }));
  EXPECT_TRUE(testsupport::ProcessRunning(*pid));
  EXPECT_TRUE(platform::TerminateIfRunning(*pid, Sleep(), any));
  EXPECT_TRUE(testsupport::ProcessEndsSoon(*pid));
  // A process that has ended is not reached again.
  EXPECT_FALSE(platform::TerminateIfRunning(*pid, Sleep(), any));
}

TEST(ProcessTest, ReadModifyWritesOfTheRegistryFromManyProcessesLoseNothing) {
  const std::string folder = testsupport::FreshFolder("update").string();
  constexpr int kProcesses = 6, kUpdates = 20;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      platform::Registry registry(folder);
      for (int i = 0; i < kUpdates; ++i) {
        registry.Update(platform::Hive::CurrentUser, [](platform::RegistryHive& hive) {
          auto& key = hive.Create({"Record"});
          auto& value = key.values[platform::RegistryHive::Fold("Count")];
          value.name = "Count";
          const auto* count = std::get_if<std::uint32_t>(&value.data);
          value.data = static_cast<std::uint32_t>(count ? *count + 1 : 1);
          return 0;
        });
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  EXPECT_EQ(platform::Registry(folder).QueryDword(platform::Hive::CurrentUser, "Record", "Count"),
            static_cast<std::uint32_t>(kProcesses * kUpdates));
}

}  // namespace
