/*
 * Turns a command's arguments into options and operands: its option list becomes getopt_long's
 * tables, and getopt_long's error codes become UsageError texts that begin with the command's
 * name. The scan runs on getopt's process-wide variables, so two parses must not run at once. -h
 * or --help throws as soon as it is scanned, so an error further left is reported first.
 */
#include "cli/CommandLine.h"

#include <getopt.h>

#include "cli/Command.h"

namespace cli {

namespace {

constexpr int kLongOnly = 256;  // getopt_long's value of the option at index i is kLongOnly + i

}  // namespace

CommandLine ParseCommandLine(const char* command, const std::vector<std::string>& arguments,
                             std::initializer_list<KnownOption> options) {
  std::vector<KnownOption> known(options);
  known.push_back({"help", 'h', false});
  std::vector<option> table;
  // ':' first: a missing value is told apart from an unknown option.
  std::string letters = ":";
  for (std::size_t i = 0; i < known.size(); ++i) {
    // Values from 256 up cannot collide with a letter, ':' or '?'. For export, output is 256 and
    // the added help, at index 4, is 260.
    table.push_back({known[i].name, known[i].takesValue ? required_argument : no_argument, nullptr,
                     kLongOnly + static_cast<int>(i)});
    if (known[i].letter) letters += std::string(1, known[i].letter) + (known[i].takesValue ? ":" : "");
  }
  table.push_back({nullptr, 0, nullptr, 0});

  // getopt_long starts at argv[1], so the command's name fills slot 0. The pointers below go into
  // these strings, which must not change or move afterwards.
  std::vector<std::string> words{command};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  auto knownOf = [&](int value) -> const KnownOption* {
    if (value >= kLongOnly) return &known[static_cast<std::size_t>(value - kLongOnly)];
    for (const KnownOption& s : known)
      if (s.letter == value) return &s;
    return nullptr;
  };
  const std::string prefix = std::string(command) + ": ";
  CommandLine line;
  optind = 0;  // starts a fresh scan (GNU)
  opterr = 0;
  for (int value; (value = getopt_long(argc, argv.data(), letters.c_str(), table.data(), nullptr)) != -1;) {
    const std::string given = argv[optind - 1];
    // A known long option with an unwanted value, such as --fuzzy=1, leaves its table value in
    // optopt; an unknown long option leaves 0.
    if (value == '?' && optopt >= kLongOnly)
      throw UsageError(prefix + "--" + knownOf(optopt)->name + " takes no value");
    if (value == '?') {
      const std::string name = optopt > 0 && optopt < kLongOnly ? "-" + std::string(1, static_cast<char>(optopt))
                                                                : given.substr(0, given.find('='));
      throw UsageError(prefix + "unknown option " + name);
    }
    if (value == ':') {
      const KnownOption* match = knownOf(optopt);
      throw UsageError(prefix + "--" + (match ? match->name : given) + " needs a value");
    }
    const KnownOption* match = knownOf(value);
    if (std::string(match->name) == "help") throw HelpRequested{};
    // "-o f" and "--output=f" both become the pair output and f, so commands compare long names
    // only.
    line.options.emplace_back(match->name, optarg ? optarg : "");
  }
  // getopt_long has moved the operands behind the options in argv.
  line.operands.assign(argv.begin() + optind, argv.begin() + argc);
  return line;
}

std::string CommandLine::SingleOperand(const char* command, const char* what) const {
  if (operands.size() > 1) throw UsageError(std::string(command) + ": only one " + what + " may be given");
  return operands.empty() ? std::string() : operands.front();
}

}  // namespace cli
