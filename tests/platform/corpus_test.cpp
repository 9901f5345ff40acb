// Runs the image reader over a corpus of real PE files, many of them built
// to probe loaders (folded headers, 65535 sections, looping resource trees).
// Every file is opened, every resource enumerated and every data byte read;
// the files that are refused must be exactly the known ones, so that a file
// that starts to pass, or to fail, is noticed. The corpus folder comes from
// QUORVANE_CORPUS, else from the build; without it the test is skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/LastError.h"
#include "platform/PeImage.h"

namespace {

using namespace platform;

std::filesystem::path CorpusFolder() {
  if (const char* folder = std::getenv("QUORVANE_CORPUS"); folder && *folder) {
    return folder;
  }
#ifdef QUORVANE_DEFAULT_CORPUS
  return QUORVANE_DEFAULT_CORPUS;
#else
  return {};
#endif
}

// Files that are not PE images to a data-file load, and why.
const std::set<std::string> kRefused = {
    "d_tiny.dll",      // 61 bytes: shorter than a DOS header
    "dosZMXP.exe",     // "ZM" signature, accepted by old loaders only
    "exe2pe.exe",      // no PE signature at e_lfanew
    "tinyXP.exe",      // 97 bytes: the optional header runs past the end of the file
    "tinydllXP.dll",   // likewise
    "tinydrivXP.sys",  // likewise
};

// Resource counts of the files that exercise the resource tree.
const std::map<std::string, std::size_t> kResourceCounts = {
    {"resource.exe", 1},      {"resource2.exe", 1}, {"resource_icon.exe", 2}, {"resource_string.exe", 1},
    {"namedresource.exe", 1}, {"standard.exe", 5},  {"reshdr.exe", 1},  // the tree lies in the headers
    {"resourceloop.exe", 1},                                            // two looping subdirectories are refused
    {"version_std.exe", 1},                                             // the data runs past the section's raw size
    {"d_resource.dll", 1},  // most of 65535 section headers lie past the end
    {"65535sects.exe", 0},
};

volatile unsigned sink = 0;

std::size_t ReadEverything(const PeImage& image) {
  std::size_t enumerated = 0;
  unsigned checksum = 0;
  image.EnumTypes([&](const ResourceId& type) {
    image.EnumNames(type, [&](const ResourceId& name) {
      image.EnumLanguages(type, name, [&](std::uint16_t language) {
        const auto handle = image.Find(type, name, language);
        EXPECT_TRUE(handle) << type.toString() << "/" << name.toString() << "/" << language;
        if (handle) {
          for (const std::uint8_t byte : image.Data(*handle)) {
            checksum += byte;
          }
          ++enumerated;
        }
        return true;
      });
      return true;
    });
    return true;
  });
  sink = checksum;  // keeps the reads from being optimised away
  return enumerated;
}

TEST(Corpus, ReadsEveryFileAndRefusesOnlyTheKnownOnes) {
  const auto folder = CorpusFolder();
  if (folder.empty() || !std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "no corpus at '" << folder.string() << "' (set QUORVANE_CORPUS)";
  }
  std::set<std::string> refused;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++files;
    SetLastError(0);
    std::string reason;
    const auto image = PeImage::Open(entry.path().string(), &reason);
    if (!image) {
      EXPECT_EQ(GetLastError(), kErrorBadExeFormat) << reason;
      refused.insert(name);
      continue;
    }
    const std::size_t enumerated = ReadEverything(*image);
    EXPECT_EQ(enumerated, image->AllResources().size());
    if (const auto known = kResourceCounts.find(name); known != kResourceCounts.end()) {
      EXPECT_EQ(enumerated, known->second);
    }
  }
  ASSERT_GT(files, 0u) << "empty corpus folder " << folder.string();

  for (const auto& name : refused) {
    EXPECT_TRUE(kRefused.count(name)) << name << " is refused now; if that is right, add it to kRefused";
  }
  for (const auto& name : kRefused) {
    EXPECT_TRUE(refused.count(name)) << name << " opens now; if that is right, remove it from kRefused";
  }
}

}  // namespace
