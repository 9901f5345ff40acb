// The quorvane program: drives the components as the translation host
// would, one subcommand per job.


#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "platform/TemporaryFiles.h"

namespace {

using namespace cli;

constexpr const char* kVersion = "1.0.0";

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
    {"stats", "DOC... [--json]",
     "Count the segments, words and characters of each document and of all together, translated, marked for "
     "review and untranslated, by resource kind.",
     RunStats},
    {"register", "", "Register the component module installed beside this program.", RunRegister},
    {"unregister", "", "Remove the component module's registration.", RunUnregister},
};

void PrintHelp(std::FILE* stream) {
  std::fprintf(stream,
               "Usage: quorvane COMMAND [ARGUMENTS]\n"
               "\n"
               "Makes Windows binaries (.exe, .dll, .ocx, .lng) translatable: reads the texts of their string\n"
               "tables, dialogs, menus and version information. The code of a binary is never run.\n"
               "\n"
               "Commands:\n");
  for (const Command& c : kCommands) {
    std::string line = std::string(c.name) + (*c.synopsis ? std::string(" ") + c.synopsis : "");
    std::fprintf(stream, "  %-26s %s\n", line.c_str(), c.summary);
  }
  std::fprintf(stream,
               "\n"
               "Options:\n"
               "  --help                     Show this help.\n"
               "  --version                  Show the version.\n"
               "\n"
               "Examples:\n"
               "  quorvane extract app.exe                 (writes app.exe.vqd)\n"
               "  quorvane extract app.dll -o app.vqd\n"
               "  quorvane extract app.dll --source-language 1033\n"
               "  quorvane merge app.exe.vqd -o app.de.exe --language 0x407\n"
               "  quorvane merge app.dll.vqd -o app.dll --language 0x407 --add\n"
               "  quorvane verify app.exe.vqd\n"
               "  quorvane preview app.de.vqd --at 120\n"
               "  quorvane events app.exe | head\n"
               "  quorvane resources app.exe\n"
               "  quorvane resources --json app.dll > resources.json\n"
               "  quorvane scan *.dll\n"
               "  quorvane stats app.exe.vqd\n"
               "  quorvane export app.exe.vqd -o app.de.xlf --language 0x407\n"
               "  quorvane import app.de.xlf app.exe.vqd\n"
               "\n"
               "Environment:\n"
               "  QUORVANE_REGISTRY   folder of the registry files (default: the user's data folder)\n"
               "  QUORVANE_EVENTLOG   the event log file (default: the user's data folder)\n"
               "  QUORVANE_TRACE      a file that receives the diagnostic trace\n"
               "  QUORVANE_ACP        the ANSI code page of narrow texts (default: 65001, UTF-8)\n"
               "\n"
               "Exit status: 0 success, 1 the job failed (the reason on standard error), 2 usage error.\n");
}

}  // namespace

int main(int argc, char** argv) {
  platform::RemoveTemporariesOnSignals();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) {
    PrintHelp(stderr);
    return kExitUsage;
  }
  const std::string& first = arguments.front();
  if (first == "--help" || first == "-h" || first == "help") {
    PrintHelp(stdout);
    return kExitSuccess;
  }
  if (first == "--version") {
    std::printf("quorvane %s\n", kVersion);
    return kExitSuccess;
  }
  for (const Command& c : kCommands) {
    if (first != c.name) continue;
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    for (const std::string& a : rest) {
      if (a == "--help" || a == "-h") {
        std::printf("Usage: quorvane %s %s\n\n%s\n", c.name, c.synopsis, c.summary);
        return kExitSuccess;
      }
    }
    try {
      return c.run(rest);
    } catch (const UsageError& e) {
      std::fprintf(stderr, "quorvane: %s\nTry 'quorvane --help'.\n", e.what());
      return kExitUsage;
    } catch (const JobError& e) {
      std::fprintf(stderr, "quorvane: %s\n", e.what());
      return kExitFailure;
    }
  }
  std::fprintf(stderr, "quorvane: unknown command '%s'\nTry 'quorvane --help'.\n", first.c_str());
  return kExitUsage;
}
