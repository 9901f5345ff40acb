// The one parser of every command's options: GNU getopt_long, so that
// `--option=value`, `--option value`, `-o value`, options after the operands
// and `--` (the end of the options) work alike in every command.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace cli {

/// One option a command takes.
struct KnownOption {
  const char* name;         // the long name, without "--"
  char letter = 0;          // the short form, 0 for none
  bool takesValue = false;  // whether it needs a value
};

/// Thrown for -h or --help: the program prints the command's help.
struct HelpRequested {};

struct CommandLine {
  /// The options given, in order: the long name and its value ("" for none).
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;

  /// The one operand `what` of `command` ("" when none is given); more
  /// than one is a UsageError.
  std::string SingleOperand(const char* command, const char* what) const;
};

/// Parses `arguments` of `command` against `options` (-h and --help are
/// added); throws UsageError for an unknown option or a missing value.
CommandLine ParseCommandLine(const char* command, const std::vector<std::string>& arguments,
                             std::initializer_list<KnownOption> options);

}  // namespace cli
