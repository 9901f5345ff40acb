// The program's subcommands: each parses its own arguments and returns the
// exit status (0 success, 1 the job failed, 2 a usage error).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

/// A command line the program cannot use; the text says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A job the program cannot do (exit status 1); the text says why.
class JobError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Command {
  const char* name;
  const char* synopsis;  // arguments, for the help text
  const char* summary;
  int (*run)(const std::vector<std::string>& arguments);
};

int RunResources(const std::vector<std::string>& arguments);
int RunExtract(const std::vector<std::string>& arguments);
int RunEvents(const std::vector<std::string>& arguments);
int RunMerge(const std::vector<std::string>& arguments);
int RunVerify(const std::vector<std::string>& arguments);
int RunPreview(const std::vector<std::string>& arguments);
int RunScan(const std::vector<std::string>& arguments);
int RunRegister(const std::vector<std::string>& arguments);
int RunUnregister(const std::vector<std::string>& arguments);
int RunStats(const std::vector<std::string>& arguments);
int RunExport(const std::vector<std::string>& arguments);
int RunImport(const std::vector<std::string>& arguments);
int RunPseudo(const std::vector<std::string>& arguments);
int RunUpdate(const std::vector<std::string>& arguments);

}  // namespace cli
