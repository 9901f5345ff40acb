// The quorvane program: drives the components as the translation host
// would, one subcommand per job.


#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "platform/TemporaryFiles.h"

namespace {

using namespace cli;

constexpr const char* kVersion = "1.0.0";

// The single list of subcommands: FindCommand searches it, PrintHelp prints it in this order and
// main calls the function in a row's last field, so adding a row is enough to make a command known
// and documented. Synopsis and summary must not be null. An empty synopsis, as in "register", is
// allowed and makes the printers leave out the space before it. Summaries are wrapped at spaces,
// so they carry no line breaks of their own.
const Command kCommands[] = {
    {"extract", "BINARY [-o DOC] [--source-language LCID]",
     "Write the markup document of a binary's string tables, dialogs, menus and version information to DOC "
     "(default: BINARY.vqd), the bilingual document a translator works on. A binary whose texts stand in "
     "several languages needs --source-language: only that language's resources (and those under the neutral "
     "language 0) are taken.",
     RunExtract},
    {"merge", "DOC -o TARGET [--language LCID] [--source BINARY] [--source-language LCID] [--add]",
     "Write the translations of DOC into a copy of its source binary under the target language LCID (decimal "
     "or 0x hex; default: the document's target-language). Only the resources of the source language (default: "
     "the document's source-language) and neutral are rewritten, once DOC's tags and source texts are found to be "
     "what the binary gives now; every other language stays as it was. With "
     "--add the source-language resources stay too and the translation is written beside them. The report goes "
     "to standard error with the path written and how many resources it holds under which language; TARGET gets "
     "the source's extension only when it does not end in it already (in any case). On failure TARGET is left as it "
     "was.",
     RunMerge},
    {"verify", "DOC [--source BINARY] [--json]",
     "Check the translation in DOC against its source binary without writing anything: every problem (changed, "
     "missing or added tags, empty or over-long texts, hotkeys, shortcuts, placeholders, combo boxes) as "
     "DOC:LINE:COL: error|warning|note: TEXT, then a summary. Exit 0 when the verification is complete.",
     RunVerify},
    {"preview", "DOC --at LINE[:COL] [-o PREVIEW] [--language LCID] [--dual] [--source-side]",
     "Show the dialog or menu at LINE (and COL) of DOC as it will look translated (with --source-side, "
     "untranslated): writes the translated binary to PREVIEW (default: DOC.preview plus the source's "
     "extension), starts the previewer on it and prints the path of the page the previewer writes.",
     RunPreview},
    {"events", "FILE [--interactive] [--source-language LCID]",
     "Print the event stream of a binary (the parser's events, of one language with --source-language) or of "
     "a document (the events a writer receives) as JSON Lines; with --interactive, as the interactive parser "
     "hands them on.",
     RunEvents},
    {"resources", "FILE [--json]",
     "List the translatable resources of a Windows binary (kind, identifier, language, code page, size, "
     "first/last of kind), in the order of its resource directory.",
     RunResources},
    {"scan", "FILE... [--json]",
     "Tell for each FILE whether it can be converted and whether it holds anything to translate.", RunScan},
    {"export", "DOC -o FILE [--xliff 1.2|2.0] [--source-language LCID] [--language LCID]",
     "Write DOC's segments for translation tools: FILE.xlf as XLIFF (2.0 unless --xliff 1.2), FILE.po as a PO "
     "file, FILE.pot as a PO template. Each unit is named by its segment's identifier; placeholders and escapes "
     "are protected codes. Languages default to 0x409 and the document's target language.",
     RunExport},
    {"import", "FILE DOC [-o DOC] [--fuzzy]",
     "Fill the targets of DOC (or write the result to -o DOC) from the XLIFF or PO file FILE, unit by unit; a "
     "file whose source texts are not DOC's, or a target that drops a code, is refused and DOC stays as it was. "
     "Fuzzy PO entries are left out unless --fuzzy (they come marked for review).",
     RunImport},
    {"pseudo", "DOC -o DOC [--expand PERCENT] [--language LCID]",
     "Fill every target with an accented, bracketed form of its source, longer by PERCENT (default 30), keeping "
     "hotkeys, placeholders and escapes, under LCID (default 0x501, the pseudo-locale): merged, it shows cut labels "
     "and texts that never went through the document.",
     RunPseudo},
    {"update", "OLD-DOC NEW-BINARY [-o DOC] [--source-language LCID]",
     "Extract the new version of a binary to DOC (default: NEW-BINARY.vqd) and carry the targets of OLD-DOC "
     "over, by segment identifier and source text: the same identifier and source text are taken as they are, "
     "the same source text at another identifier is taken and listed, the same identifier with a changed "
     "source text is taken and marked for review (review=\"yes\"); the rest stays untranslated. The counts of "
     "each, and the old targets that found no place, go to standard error. --source-language as for extract. "
     "On failure DOC is left as it was.",
     RunUpdate},
    {"stats", "DOC... [--json]",
     "Count the segments, words and characters of each document and of all together, translated, marked for "
     "review and untranslated, by resource kind.",
     RunStats},
    {"register", "", "Register the component module installed beside this program.", RunRegister},
    {"unregister", "", "Remove the component module's registration.", RunUnregister},
};

// One line of the help's example section: `command` is printed exactly as it stands, `effect` is
// wrapped beneath it.
struct Example {
  const char* command;
  const char* effect;
};

// Shown in this order. The command lines are never broken, however long, so that they can be
// copied whole.
const Example kExamples[] = {
    {"quorvane extract app.exe", "Writes app.exe.vqd, the document to translate."},
    {"quorvane extract app.dll -o app.vqd --source-language 1033", "Takes the English resources only."},
    {"quorvane merge app.exe.vqd -o app.de.exe --language 0x407", "Writes the German binary app.de.exe."},
    {"quorvane merge app.dll.vqd -o app.dll --language 0x407 --add", "Adds German beside the source language."},
    {"quorvane verify app.exe.vqd", "Lists the problems of the translation."},
    {"quorvane preview app.de.vqd --at 120", "Shows the dialog or menu at line 120 as translated."},
    {"quorvane events app.exe | head", "Shows the first events of the binary."},
    {"quorvane resources --json app.dll > resources.json", "Lists the resources for a script."},
    {"quorvane scan *.dll", "Tells which binaries hold anything to translate."},
    {"quorvane stats app.exe.vqd", "Counts what is translated."},
    {"quorvane export app.exe.vqd -o app.de.xlf --language 0x407", "Writes an XLIFF file for a translation tool."},
    {"quorvane import app.de.xlf app.exe.vqd", "Fills the document from the translated XLIFF file."},
    {"quorvane update app.exe.vqd app-2.0.exe -o app-2.0.exe.vqd",
     "Carries the translations over to the document of a new version."},
};

// `text` broken into lines of at most `width` characters, each indented.
void PrintWrapped(std::FILE* stream, const char* text, int indent, std::size_t width = 79) {
  // Holds the words gathered for the current output line, without the indent. An empty line means
  // that no word has been placed yet, which the tests below rely on.
  std::string line;
  // Writes the gathered line and starts a new one. "%*s" with an empty string prints `indent`
  // spaces, so an indent of 0 prints none.
  auto flush = [&] {
    std::fprintf(stream, "%*s%s\n", indent, "", line.c_str());
    line.clear();
  };
  // Goes word by word until the terminating null. Runs of spaces count as one separator, and an
  // empty text prints nothing at all.
  for (const char* word = text; *word;) {
    // The last word has no space after it, so its length runs to the end of the text instead.
    const char* end = std::strchr(word, ' ');
    const std::size_t length = end ? static_cast<std::size_t>(end - word) : std::strlen(word);
    // `width` includes the indent, and the 1 is the joining space. With indent 8 and width 79, a
    // line of 65 characters still takes a word of 5 (8 + 65 + 1 + 5 = 79), while a word of 6 goes
    // to the next line. The test for an empty line keeps a word longer than the width from
    // printing a blank line first; such a word stands on a line of its own, over the limit.
    if (!line.empty() && indent + line.size() + 1 + length > width) flush();
    if (!line.empty()) line += ' ';
    line.append(word, length);
    word += length;
    while (*word == ' ') ++word;
  }
  // The loop flushes only when a further word does not fit, so the last line is still waiting
  // here.
  if (!line.empty()) flush();
}

// The caller picks the stream: main passes standard output when help was asked for and standard
// error when the arguments were missing, so that a pipe never receives help in place of results.
void PrintHelp(std::FILE* stream) {
  std::fprintf(stream,
               "Usage: quorvane COMMAND [OPTION]... [ARGUMENT]...\n"
               "\n"
               "Makes Windows binaries (.exe, .dll, .ocx, .lng) translatable: reads the texts of their string\n"
               "tables, dialogs, menus and version information. The code of a binary is never run.\n"
               "\n"
               "Commands:\n");
  // The command section is built from kCommands, so it cannot drift from what main accepts.
  for (const Command& c : kCommands) {
    // The middle "%s" is a space only when there is a synopsis; "register" therefore prints
    // without a trailing blank.
    std::fprintf(stream, "  %s%s%s\n", c.name, *c.synopsis ? " " : "", c.synopsis);
    PrintWrapped(stream, c.summary, 8);
  }
  std::fprintf(stream,
               "\n"
               "Options:\n"
               "  -h, --help                 Show this help; quorvane help COMMAND or quorvane COMMAND --help\n"
               "                             shows a command's.\n"
               "  --version                  Show the version.\n"
               "\n"
               "Examples:\n");
  for (const Example& e : kExamples) {
    std::fprintf(stream, "  %s\n", e.command);
    PrintWrapped(stream, e.effect, 8);
  }
  // These variable names and exit codes are plain text and are not drawn from the constants main
  // returns, so a change to either has to be repeated here by hand.
  std::fprintf(stream,
               "\n"
               "Environment:\n"
               "  QUORVANE_REGISTRY   folder of the registry files (default: the user's data folder)\n"
               "  QUORVANE_EVENTLOG   the event log file (default: the user's data folder)\n"
               "  QUORVANE_TRACE      a file that receives the diagnostic trace\n"
               "  QUORVANE_ACP        the ANSI code page of narrow texts (default: 65001, UTF-8)\n"
               "\n"
               "Exit status:\n"
               "  0 success, 1 the job failed (the reason on standard error), 2 usage error.\n");
}

// Compares the whole name, case included: neither "Merge" nor "mer" finds "merge". The result
// points into the static table and so stays valid for the whole run; it is null for an unknown
// name, which both callers in main test before using it.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Serves both "quorvane help COMMAND" and a command that throws HelpRequested, so both give the
// same text. It writes to standard output because help was asked for in either case.
void PrintCommandHelp(const Command& c) {
  std::printf("Usage: quorvane %s%s%s\n\n", c.name, *c.synopsis ? " " : "", c.synopsis);
  PrintWrapped(stdout, c.summary, 0);
  std::printf("\nEvery option takes its value as --option VALUE or --option=VALUE; -- ends the options.\n"
              "  -h, --help   Show this help.\n");
}

// Reports a wrong command line and hands back the usage status, so that a caller can report and
// leave in one return statement. `helpCommand` is what follows the program name in the hint:
// "merge --help" prints "Try 'quorvane merge --help'."
int UsageFailure(const std::string& message, const std::string& helpCommand) {
  std::fprintf(stderr, "quorvane: %s\nTry 'quorvane %s'.\n", message.c_str(), helpCommand.c_str());
  return kExitUsage;
}

}  // namespace

// Answers the help and version requests itself, then looks up the first argument as a command and
// runs it. Commands report trouble by throwing; the handlers at the end turn each kind of
// exception into a message and an exit status.
int main(int argc, char** argv) {
  // Stands before everything else so that the signal handling is in place before a command starts
  // its work.
  platform::RemoveTemporariesOnSignals();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // A call without arguments is a usage error, not a request for help: the same text goes to
  // standard error and the status is not success.
  if (arguments.empty()) {
    PrintHelp(stderr);
    return kExitUsage;
  }
  // Valid because the empty case has returned above, and it stays valid because `arguments` is not
  // changed from here on.
  const std::string& first = arguments.front();
  // A lone "help" equals "--help". With a word after it, it falls through to the branch below,
  // which explains that one command.
  if (first == "--help" || first == "-h" || (first == "help" && arguments.size() == 1)) {
    PrintHelp(stdout);
    return kExitSuccess;
  }
  // There are at least two arguments here, since a lone "help" was handled above; that is what
  // makes arguments[1] valid.
  if (first == "help") {
    const Command* c = FindCommand(arguments[1]);
    if (!c || arguments.size() > 2) return UsageFailure("help: no command '" + arguments[1] + "'", "--help");
    PrintCommandHelp(*c);
    return kExitSuccess;
  }
  if (first == "--version") {
    std::printf("quorvane %s\n", kVersion);
    return kExitSuccess;
  }
  // The command has to come first: in "quorvane --json stats x.vqd" the word "--json" is looked up
  // and refused as an unknown command.
  const Command* c = FindCommand(first);
  if (!c) return UsageFailure("unknown command '" + first + "'", "--help");
  try {
    // The command receives only what follows its name, and what it returns becomes the exit status
    // of the program.
    return c->run(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  } catch (const HelpRequested&) {
    // A command throws HelpRequested to have its own help shown. That is no failure, so the status
    // is success.
    PrintCommandHelp(*c);
    return kExitSuccess;
  } catch (const UsageError& e) {
    // The hint names the command that was tried, so the user is led to its options and not to the
    // general help.
    return UsageFailure(e.what(), std::string(c->name) + " --help");
  } catch (const JobError& e) {
    // The command line was well formed, so only the reason is printed, without a hint at the help.
    // A failure gets this message and status only when it arrives as a JobError.
    std::fprintf(stderr, "quorvane: %s\n", e.what());
    return kExitFailure;
  }
}
