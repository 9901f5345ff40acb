// `quorvane extract` and `quorvane events` end to end: the program loads the
// parser through the registry like the host. The document keeps every event
// of the binary, and a damaged resource fails the extraction without
// leaving a document.

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/PeImage.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

std::string Program() {
  return ShellQuote((testsupport::BinaryFolder() / "quorvane").string());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> WithoutSegmentMarks(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& l) {
    return l == R"({"event":"BeginSegment"})" || l == R"({"event":"EndSegment"})";
  });
  return lines;
}

// The languages of a binary's translatable resources besides neutral.
std::set<std::uint16_t> Languages(const std::string& binary) {
  std::set<std::uint16_t> languages;
  auto image = platform::PeImage::Open(binary);
  if (!image) return languages;
  for (const auto& r : image->AllResources())
    if (r.type.isNumber() && r.language != 0 &&
        (r.type.number() == 4 || r.type.number() == 5 || r.type.number() == 6 || r.type.number() == 16 ||
         r.type.number() == 240))
      languages.insert(r.language);
  return languages;
}

// Extracts `binary` (of `option`, " --source-language L" or empty) and
// compares the events of the document with those of the binary; empty when
// they agree, else what differs.
std::string CompareDocumentEvents(const std::string& binary, const std::filesystem::path& folder,
                                  const std::string& option) {
  const std::string doc = (folder / (std::filesystem::path(binary).filename().string() + ".vqd")).string();
  testsupport::CommandResult extract =
      RunCommand(Program() + " extract " + ShellQuote(binary) + " -o " + ShellQuote(doc) + option);
  if (extract.status != 0) return "extract failed: " + extract.err;
  testsupport::CommandResult fromBinary = RunCommand(Program() + " events " + ShellQuote(binary) + option);
  testsupport::CommandResult fromDocument = RunCommand(Program() + " events " + ShellQuote(doc));
  if (fromBinary.status != 0 || fromDocument.status != 0) return "events failed: " + fromBinary.err + fromDocument.err;
  std::vector<std::string> a = Lines(fromBinary.out);
  std::vector<std::string> b = WithoutSegmentMarks(Lines(fromDocument.out));
  if (a == b) return {};
  auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return "first difference at event " + std::to_string(ia - a.begin()) + ": binary " + (ia != a.end() ? *ia : "<end>") +
         " / document " + (ib != b.end() ? *ib : "<end>");
}

// The same for each of the binary's languages when it carries several.
std::string CompareDocumentEvents(const std::string& binary, const std::filesystem::path& folder) {
  const std::set<std::uint16_t> languages = Languages(binary);
  if (languages.size() <= 1) return CompareDocumentEvents(binary, folder, "");
  for (std::uint16_t language : languages)
    if (std::string problem = CompareDocumentEvents(binary, folder, " --source-language " + std::to_string(language));
        !problem.empty())
      return "language " + std::to_string(language) + ": " + problem;
  return {};
}

std::vector<std::string> FixtureBinaries() {
  std::vector<std::string> files;
  for (const char* arch : {"x86", "x64"}) {
    for (const auto& item : std::filesystem::directory_iterator(testsupport::Fixture(arch, "")))
      if (item.path().extension() == ".exe" || item.path().extension() == ".dll") files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ExtractCommandTest, TheDocumentKeepsEveryEventOfEveryFixture) {
  std::filesystem::path folder = testsupport::FreshFolder("lossless-fixtures");
  for (const std::string& file : FixtureBinaries()) EXPECT_EQ(CompareDocumentEvents(file, folder), "") << file;
}

TEST(ExtractCommandTest, TheDocumentKeepsEveryEventOfRealBinaries) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", ec))
    if (item.path().extension() == ".dll" || item.path().extension() == ".exe") files.push_back(item.path());
  if (files.empty()) GTEST_SKIP() << "no real PE binaries installed (Debian package wine64)";
  std::sort(files.begin(), files.end());
#ifdef QUORVANE_SANITIZED
  // Instrumented runs take a sample: every eighth binary.
  std::vector<std::string> sample;
  for (std::size_t i = 0; i < files.size(); i += 8) sample.push_back(files[i]);
  files.swap(sample);
#endif
  std::filesystem::path folder = testsupport::FreshFolder("lossless-real");
  std::mutex mutex;
  std::vector<std::string> failures;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < files.size();) {
      std::string problem = CompareDocumentEvents(files[i], folder);
      std::filesystem::remove(folder / (std::filesystem::path(files[i]).filename().string() + ".vqd"));
      if (problem.empty()) continue;
      std::lock_guard<std::mutex> guard(mutex);
      failures.push_back(files[i] + ": " + problem);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << files.size()
                                << " differ; first: " << (failures.empty() ? "" : failures.front());
}

// A copy of `fixture` whose resource of `type` claims one byte less than its
// data holds, so that its last structure is cut short.
std::filesystem::path TruncatedCopy(const std::string& fixture, int type, const std::filesystem::path& folder) {
  std::unique_ptr<platform::PeImage> image = platform::PeImage::Open(fixture);
  EXPECT_TRUE(image);
  std::vector<std::uint8_t> bytes(image->bytes().begin(), image->bytes().end());
  for (const platform::ResourceEntryInfo& r : image->AllResources()) {
    if (!r.type.isNumber() || r.type.number() != type) continue;
    const std::uint32_t size = r.size - 1;
    for (int i = 0; i < 4; ++i) bytes[r.dataEntryOffset + 4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    break;
  }
  std::filesystem::path out =
      folder / (std::filesystem::path(fixture).stem().string() + "-" + std::to_string(type) + ".exe");
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return out;
}

// Hundreds of resources are made, and string blocks and dialogs rendered, on worker
// threads; a kept trace makes them one by one on the caller's thread. The
// two documents must be the same bytes.
TEST(ExtractCommandTest, ResourcesMadeOnWorkersGiveTheDocumentMadeOneByOne) {
  std::filesystem::path folder = testsupport::FreshFolder("workers-or-not");
  for (const char* arch : {"x86", "x64"}) {
    const std::string binary = testsupport::Fixture(arch, "forward_many_blocks.exe").string();
    const std::filesystem::path parallel = folder / (std::string(arch) + "-workers.vqd");
    const std::filesystem::path sequential = folder / (std::string(arch) + "-one-by-one.vqd");
    testsupport::CommandResult a =
        RunCommand(Program() + " extract " + ShellQuote(binary) + " -o " + ShellQuote(parallel.string()));
    testsupport::CommandResult b =
        RunCommand("QUORVANE_TRACE=" + ShellQuote((folder / "trace.log").string()) + " " + Program() + " extract " +
                   ShellQuote(binary) + " -o " + ShellQuote(sequential.string()));
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    auto read = [](const std::filesystem::path& path) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    const std::string document = read(parallel);
    EXPECT_EQ(document, read(sequential)) << arch;
    // 643 strings in 320 blocks, each with its start and end tag.
    std::size_t strings = 0;
    for (std::size_t at = document.find("name=\"string\""); at != std::string::npos;
         at = document.find("name=\"string\"", at + 1))
      ++strings;
    EXPECT_EQ(strings, 2u * 643) << arch;
    // The dialogs are there too, the combo box with its items.
    for (const char* text : {"Shade", "Two &amp;", "100% &amp;&amp; &lt;done&gt;"})
      EXPECT_NE(document.find(text), std::string::npos) << arch << ": " << text;
  }
}

// The document is written while the parser still sends events; a write
// that fails midway (here a file size limit) fails the extraction, and
// neither the document nor a part of it is left.
TEST(ExtractCommandTest, ADocumentThatCannotBeWrittenWholeFailsAndLeavesNothing) {
  std::filesystem::path folder = testsupport::FreshFolder("write-fails");
  const std::string binary = testsupport::Fixture("x64", "forward_many_blocks.exe").string();
  const std::filesystem::path doc = folder / "many.vqd";
  testsupport::CommandResult r = RunCommand("trap '' XFSZ; ulimit -f 64; " + Program() + " extract " +
                                            ShellQuote(binary) + " -o " + ShellQuote(doc.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write the document"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no document and no temporary file";
}

TEST(ExtractCommandTest, ADamagedResourceFailsWithTheCorruptedDocumentMessageAndLeavesNoDocument) {
  std::filesystem::path folder = testsupport::FreshFolder("damaged");
  struct Case {
    const char* fixture;
    int type;
  };
  // The many blocks are made on worker threads, which the failure stops.
  for (Case c : {Case{"strings_block_cases.exe", 6}, Case{"forward_many_blocks.exe", 6}, Case{"dialogs.exe", 5},
                 Case{"menus.exe", 4}, Case{"version_dlginit.exe", 16}, Case{"version_dlginit.exe", 240}}) {
    for (const char* arch : {"x86", "x64"}) {
      SCOPED_TRACE(std::string(arch) + "/" + c.fixture + " type " + std::to_string(c.type));
      std::filesystem::path damaged = TruncatedCopy(testsupport::Fixture(arch, c.fixture), c.type, folder);
      std::filesystem::path doc = folder / "out.vqd";
      testsupport::CommandResult r =
          RunCommand(Program() + " extract " + ShellQuote(damaged.string()) + " -o " + ShellQuote(doc.string()));
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("The selected document appears to be corrupted or in an invalid/unsupported format.\n"
                           "Please verify and try again."),
                std::string::npos)
          << r.err;
      EXPECT_FALSE(std::filesystem::exists(doc));
    }
  }
}

TEST(ExtractCommandTest, TheDocumentNamesTheAbsoluteSourceAndDefaultsBesideTheBinary) {
  std::filesystem::path folder = testsupport::FreshFolder("default-name");
  std::filesystem::copy_file(testsupport::Fixture("x86", "menus.exe"), folder / "menus.exe");
  testsupport::CommandResult r =
      RunCommand("cd " + ShellQuote(folder.string()) + " && " + Program() + " extract menus.exe");
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(folder / "menus.exe.vqd");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("source=\"" + (folder / "menus.exe").string() + "\""), std::string::npos);
  EXPECT_EQ(r.out, "") << "nothing is printed on success";
}

TEST(ExtractCommandTest, AMissingBinaryFailsWithTheParsersErrorAndTheEventLogEntry) {
  testsupport::CommandResult r = RunCommand(Program() + " extract /no/such/app.exe -o /tmp/never.vqd");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("An Error has occured during parsing..!"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("event log: Error Quorvane 0xC0000004: The system cannot find the path specified."),
            std::string::npos)
      << r.err;
}

}  // namespace
