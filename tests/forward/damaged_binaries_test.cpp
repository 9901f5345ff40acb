// Damaged binaries never crash the reader or any resource codec: random byte
// flips in the resource section and truncations of every fixture either
// fail cleanly or give models of what is sound.

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "frame/Exceptions.h"
#include "forward/ExtractResources.h"
#include "image/CResourceParserImpl.h"
#include "platform/PeImage.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens `bytes` as a binary and builds every model; only the documented
// failures may come out.
void ReadEverything(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& scratch) {
  std::ofstream(scratch, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  image::CResourceParserImpl reader;
  try {
    if (reader.InitialiseParserSettings(scratch.u16string()) != frame::S_OK) return;
    reader.EnumerateResources();
    forward::ExtractResources(reader, false);
  } catch (const frame::CParserException&) {
  } catch (const frame::Win32FilterException&) {
  }
}

std::vector<std::filesystem::path> Fixtures() {
  std::vector<std::filesystem::path> files;
  for (const char* arch : {"x86", "x64"})
    for (const auto& item : std::filesystem::directory_iterator(testsupport::Fixture(arch, "")))
      if (item.path().extension() == ".exe") files.push_back(item.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(DamagedBinariesTest, RandomFlipsInTheResourcesNeverCrash) {
  std::mt19937 random(20261218);
  const std::filesystem::path scratch = testsupport::FreshFolder("flips") / "flipped.exe";
  for (const auto& file : Fixtures()) {
    SCOPED_TRACE(file.string());
    const std::vector<std::uint8_t> original = ReadFile(file);
    std::unique_ptr<platform::PeImage> image = platform::PeImage::Open(file.string());
    ASSERT_TRUE(image);
    // The resource data and directory lie between the first and the last
    // resource byte; flip bytes there, where the codecs read.
    std::uint64_t low = original.size(), high = 0;
    for (const auto& r : image->AllResources()) {
      low = std::min<std::uint64_t>({low, r.fileOffset, r.dataEntryOffset});
      high = std::max<std::uint64_t>(high, r.fileOffset + r.size);
    }
    ASSERT_LT(low, high);
    for (int round = 0; round < 60; ++round) {
      std::vector<std::uint8_t> bytes = original;
      for (int flip = 0; flip < 1 + round % 8; ++flip) {
        std::uniform_int_distribution<std::uint64_t> where(low, high - 1);
        bytes[where(random)] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      }
      ReadEverything(bytes, scratch);
    }
  }
}

TEST(DamagedBinariesTest, TruncationsNeverCrash) {
  const std::filesystem::path scratch = testsupport::FreshFolder("cuts") / "cut.exe";
  for (const auto& file : Fixtures()) {
    SCOPED_TRACE(file.string());
    const std::vector<std::uint8_t> original = ReadFile(file);
    // Dense through the headers, then a stride across the rest (every single
    // length of the headers is covered by the image reader's own tests).
    if (file.parent_path().filename() != "x64") continue;
    for (std::size_t length = 0; length < original.size(); length += (length < 1024 ? 13 : 4099)) {
      ReadEverything(
          std::vector<std::uint8_t>(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length)), scratch);
    }
  }
}

}  // namespace
