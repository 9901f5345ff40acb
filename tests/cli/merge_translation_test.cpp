// Translations arrive: every segment of a document is given a changed target
// (longer and shorter texts, non-ASCII letters), the document is merged, and
// the markup of the result carries exactly those texts. Real binaries in many
// languages convert back into valid images under the target language.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "host/document/DocumentReader.h"
#include "host/document/DocumentWriter.h"
#include "platform/PeImage.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// Already quoted for the shell; callers append their arguments after a space.
std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

// Longer texts for even segments, shorter ones for odd segments; inline tags
// stay as they are.
host::SegmentPieces Translate(const host::SegmentPieces& source, std::size_t index) {
  // Working on a copy keeps the order of the pieces and the inline tags, so the result can be
  // compared piece by piece later. At an even index "File" becomes "File Übersetzung äöß"; at an
  // odd one "Cancel" has 6 units, 6 / 2 + 1 = 4, and becomes "Canc". Texts of up to two units stay
  // as they are at odd indexes: an empty one would otherwise be resized to one null character.
  host::SegmentPieces target = source;
  for (auto& piece : target) {
    if (auto* text = std::get_if<host::DocumentText>(&piece)) {
      if (index % 2 == 0)
        text->text += u" \u00DCbersetzung \u00E4\u00F6\u00DF";
      else if (text->text.size() > 2)
        text->text.resize(text->text.size() / 2 + 1);
    }
  }
  return target;
}

// Keeps document order and leaves out events that are not segments, so comparing two results
// checks number, order, tags and texts at once.
std::vector<host::SegmentPieces> Sources(const host::CBilingualDocument& document) {
  std::vector<host::SegmentPieces> sources;
  for (const auto& event : document.events)
    if (const auto* segment = std::get_if<host::DocumentSegment>(&event)) sources.push_back(segment->source);
  return sources;
}

// A round trip: extract, translate, merge, then extract the merged binary again. The targets
// written into the first document must be the sources read from the second.
TEST(MergeTranslationTest, EveryTranslatedTextArrivesInTheBinary) {
  std::filesystem::path folder = testsupport::FreshFolder("translations");
  for (const char* name : {"strings_block_cases.exe", "menus.exe", "menus_worked_example.exe", "dialogs.exe",
                           "dialogs_about.exe", "version_dlginit.exe", "example"}) {
    // "example" is a marker, not a fixture name: it selects the binary in the documentation
    // folder.
    std::filesystem::path source = std::string(name) == "example"
                                       ? std::filesystem::path(QUORVANE_SOURCE_DIR) / "docs/example/example.exe"
                                       : testsupport::Fixture("x64", name);
    SCOPED_TRACE(source.string());
    const std::filesystem::path doc = folder / (source.filename().string() + ".vqd");
    ASSERT_EQ(
        RunCommand(Program() + " extract " + ShellQuote(source.string()) + " -o " + ShellQuote(doc.string())).status,
        0);

    host::CBilingualDocument document = host::LoadDocument(doc.string());
    std::vector<host::SegmentPieces> expected;
    std::size_t index = 0;
    for (auto& event : document.events) {
      if (auto* segment = std::get_if<host::DocumentSegment>(&event)) {
        // The index advances for segments alone, so longer and shorter texts alternate whatever
        // other events stand between them.
        segment->target = Translate(segment->source, index++);
        expected.push_back(*segment->target);
      }
    }
    ASSERT_FALSE(expected.empty());
    host::SaveDocument(document, doc.string());

    const std::filesystem::path target = folder / ("de-" + source.filename().string());
    testsupport::CommandResult merged = RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " +
                                                   ShellQuote(target.string()) + " --language 0x407");
    ASSERT_EQ(merged.status, 0) << merged.err;

    // The second document has its own name, so a failed extract cannot be hidden by the first
    // document still lying there.
    const std::filesystem::path again = folder / ("de-" + source.filename().string() + ".vqd");
    ASSERT_EQ(
        RunCommand(Program() + " extract " + ShellQuote(target.string()) + " -o " + ShellQuote(again.string())).status,
        0);
    EXPECT_EQ(Sources(host::LoadDocument(again.string())), expected);
  }
}

TEST(MergeTranslationTest, AnEmptyStringFailsTheConversionAndLeavesTheTargetAlone) {
  std::filesystem::path folder = testsupport::FreshFolder("empty-text");
  const std::filesystem::path doc = folder / "strings.vqd";
  const std::filesystem::path source = testsupport::Fixture("x64", "strings_block_cases.exe");
  ASSERT_EQ(
      RunCommand(Program() + " extract " + ShellQuote(source.string()) + " -o " + ShellQuote(doc.string())).status, 0);
  host::CBilingualDocument document = host::LoadDocument(doc.string());
  for (auto& event : document.events) {
    if (auto* segment = std::get_if<host::DocumentSegment>(&event)) {
      // This target is present but holds no pieces, which is different from a segment with no
      // target set. One such segment is enough to fail the merge, so the loop stops at the first.
      segment->target = host::SegmentPieces{};
      break;
    }
  }
  host::SaveDocument(document, doc.string());
  const std::filesystem::path target = folder / "target.exe";
  // The target exists beforehand with the source's bytes. Without it, the comparison at the end
  // could not show that a failed merge leaves an existing file alone.
  std::filesystem::copy_file(source, target);
  testsupport::CommandResult r = RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " +
                                            ShellQuote(target.string()) + " --language 0x407");
  EXPECT_EQ(r.status, 1);
  // The expected text stops before the resource's id, so the test does not depend on which string
  // comes first.
  EXPECT_NE(r.err.find("Error: There is no text between the opening and the closing tag (string resource"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Please run `quorvane verify " + doc.string() + "` for more detailed information."),
            std::string::npos)
      << r.err;
  auto before = platform::PeImage::Open(source.string());
  auto after = platform::PeImage::Open(target.string());
  ASSERT_TRUE(before && after);
  EXPECT_TRUE(std::ranges::equal(before->bytes(), after->bytes())) << "the target is as it was";
}

// Binaries whose resources stand in dozens of languages: every handled
// resource of the language converted (English, when there are several) ends
// under the target language, in a file both readers accept.
bool IsHandledType(const platform::ResourceId& type) {
  // number() is read after isNumber() has confirmed a numeric id. The types are menus, dialogs,
  // string tables, version information and dialog init data; others, such as icons, are not
  // checked for their language.
  return type.isNumber() && (type.number() == 4 || type.number() == 5 || type.number() == 6 ||
                             type.number() == 16 || type.number() == 240);
}

TEST(MergeTranslationTest, RealBinariesConvertBackUnderTheTargetLanguage) {
  const std::vector<std::filesystem::path> files = testsupport::WineBinaries();
  if (files.empty()) GTEST_SKIP() << "no real PE binaries installed (Debian package wine64)";
  std::vector<std::filesystem::path> sample;
#ifdef QUORVANE_SANITIZED
  // Of 100 files, a stride of 16 takes indexes 0, 16 and so on to 96, which is 7 files; a stride
  // of 2 takes 50.
  const std::size_t stride = 16;
#else
  const std::size_t stride = 2;
#endif
  for (std::size_t i = 0; i < files.size(); i += stride) sample.push_back(files[i]);

  std::filesystem::path folder = testsupport::FreshFolder("real-merge");
  // Guards `failures`, which the threads share. The two counters are atomic and need no lock, and
  // `sample` is not changed once the threads run.
  std::mutex mutex;
  std::vector<std::string> failures;
  std::atomic<std::size_t> next{0}, converted{0};
  auto work = [&] {
    // The atomic increment hands each index to one thread. With 3 files and 4 threads, one thread
    // draws 3 and leaves at once.
    for (std::size_t i; (i = next++) < sample.size();) {
      // A conversion makes its temporary copy beside the source: the
      // source is copied here first, so that nothing is written into the
      // system's folder (where other tests read every file).
      const std::filesystem::path source = folder / ("source-" + sample[i].filename().string());
      // The three paths are built from the bare file name, so names within the sample must differ:
      // copy_file throws when its destination exists.
      std::filesystem::copy_file(sample[i], source);
      const std::filesystem::path doc = folder / (sample[i].filename().string() + ".vqd");
      const std::filesystem::path target = folder / sample[i].filename();
      auto fail = [&](const std::string& what) {
        std::lock_guard<std::mutex> guard(mutex);
        failures.push_back(source.string() + ": " + what);
      };
      const std::string extract = Program() + " extract " + ShellQuote(source.string()) + " -o " + ShellQuote(doc.string());
      testsupport::CommandResult extracted = RunCommand(extract);
      // An extract that fails and mentions this option is tried again with English chosen. The
      // flag is kept because the checks below are looser for such a binary.
      const bool english = extracted.status != 0 && extracted.err.find("--source-language") != std::string::npos;
      if (english) extracted = RunCommand(extract + " --source-language 1033");
      if (extracted.status != 0) continue;  // nothing the reader can convert
      // 1031 is decimal for 0x407, the German used in the tests above.
      testsupport::CommandResult r = RunCommand(Program() + " merge " + ShellQuote(doc.string()) + " -o " +
                                                ShellQuote(target.string()) + " --language 1031");
      if (r.status != 0) {
        fail("merge failed: " + r.err);
        continue;
      }
      auto image = platform::PeImage::Open(target.string());
      if (!image || !image->damage().empty()) {
        fail("the result does not read back");
      } else {
        for (const auto& e : image->AllResources()) {
          // In the English case a resource left under 1033 or the neutral 0 fails, but one under
          // 1036 may stay. Otherwise every handled resource has to be under 1031, so 1036 fails
          // too.
          if (IsHandledType(e.type) && (english ? e.language == 1033 || e.language == 0 : e.language != 1031)) {
            fail("resource " + e.type.toString() + "/" + e.name.toString() + " still under language " +
                 std::to_string(e.language));
            // One leftover is enough to report the binary.
            break;
          }
        }
      }
      // A second reader, independent of PeImage. Just its exit status counts, so the tool has to
      // be installed for this check to pass.
      if (RunCommand("llvm-readobj --coff-resources " + ShellQuote(target.string()) + " >/dev/null").status != 0)
        fail("llvm-readobj cannot read the result");
      // The document was not translated: every text comes back as it was,
      // and the other languages of a binary of several stay as they were.
      const std::optional<std::uint16_t> chosen = english ? std::optional<std::uint16_t>(1033) : std::nullopt;
      // `chosen` limits the comparison to English when that was picked at extraction. The report
      // is cut to 400 characters to keep the failure list readable.
      if (testsupport::CommandResult same = testsupport::SameTexts(source, target, 1031, chosen); same.status != 0)
        fail("the texts changed: " + same.out.substr(0, 400) + same.err);
      // Counts binaries that were merged, including those with a failed check above. Skipped
      // extracts and failed merges do not get here.
      ++converted;
      std::filesystem::remove(doc);
      std::filesystem::remove(target);
      std::filesystem::remove(source);
    }
  };
  std::vector<std::thread> threads;
  // hardware_concurrency may return 0 when the number is unknown; the minimum of two still starts
  // workers.
  for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t) threads.emplace_back(work);
  // After the joins no worker is left, so `failures` can be read below without the mutex.
  for (auto& t : threads) t.join();
  // Binaries that cannot be extracted are skipped silently, so this bound keeps the test from
  // passing on a handful. With 51 samples, at least 26 must convert.
  EXPECT_GT(converted.load(), sample.size() / 2);
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << converted
                                << "; first: " << (failures.empty() ? "" : failures.front());
}

}  // namespace
