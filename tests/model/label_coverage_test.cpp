// Every string of every string table comes out in the markup: the pieces of
// each string, joined back as the rebuild joins them, give the source
// string up to the two changes the round trip makes ("&&" comes back as "&",
// a lone "%" comes back doubled). Runs over the fixtures and, when they are
// installed, hundreds of real binaries.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "forward/ExtractResources.h"
#include "image/CResourceParserImpl.h"
#include "labels/LabelEscapes.h"
#include "model/strings/CStringBlockResource.h"
#include "tests/support/TestEnvironment.h"

namespace {

using model::CStringBlockResource;

// The sixteen strings of a block, read on their own terms.
std::vector<std::u16string> DecodeBlock(std::span<const std::uint8_t> data) {
  std::vector<std::u16string> strings;
  std::size_t at = 0;
  auto word = [&](std::size_t offset) { return static_cast<char16_t>(data[offset] | (data[offset + 1] << 8)); };
  while (at + 2 <= data.size()) {
    std::size_t length = word(at);
    at += 2;
    std::u16string s;
    for (std::size_t i = 0; i < length && at + 2 <= data.size(); ++i, at += 2) s.push_back(word(at));
    strings.push_back(s);
  }
  return strings;
}

// Text pieces with every "%" doubled, inline tags with their escapes turned
// back into control characters.
std::u16string JoinStringPieces(const markup::LabelPieceList& pieces) {
  std::u16string out;
  for (const markup::LabelPiecePtr& piece : pieces) {
    if (const auto* text = markup::AsText(piece)) {
      for (char16_t c : text->text) {
        out += c;
        if (c == u'%') out += u'%';
      }
    } else if (const auto* tag = markup::AsTag(piece); tag && tag->IsInline()) {
      out += markup::UnescapeControlChars(tag->tagText.empty() ? tag->name : tag->tagText);
    }
  }
  return out;
}

std::u16string Normalised(std::u16string s) {
  for (const auto& [from, to] : {std::pair<std::u16string, std::u16string>{u"&&", u"&"}, {u"%%", u"%"}}) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
      if (s.compare(i, from.size(), from) == 0) {
        out += to;
        i += from.size();
      } else {
        out += s[i++];
      }
    }
    s = out;
  }
  return s;
}

// Checks one binary; returns the first string that does not come out whole.
std::string CheckStrings(const std::filesystem::path& file, std::size_t* checked) {
  image::CResourceParserImpl reader;
  if (reader.InitialiseParserSettings(file.u16string()) != frame::S_OK) return {};  // not an image: nothing to check
  reader.EnumerateResources();
  std::map<const model::CResource*, std::vector<std::u16string>> sources;
  for (const auto& r : reader.Resources()) {
    if (r->Kind() != model::ResourceKind::StringTable) continue;
    if (reader.GetResourceBuffer(*r) != 0) return "cannot read block " + r->identifierText;
    sources[r.get()] = DecodeBlock(reader.ResourceData());
  }
  try {
    if (forward::ExtractResources(reader, false) != frame::S_OK) return "extraction failed";
  } catch (const std::exception& e) {
    return std::string("extraction failed: ") + e.what();
  }
  for (const auto& r : reader.Resources()) {
    if (r->Kind() != model::ResourceKind::StringTable) continue;
    const auto& block = static_cast<const CStringBlockResource&>(*r);
    const std::vector<std::u16string>& strings = sources[r.get()];
    std::size_t entry = 0;
    for (std::size_t i = 0; i < strings.size(); ++i) {
      if (strings[i].empty()) continue;
      const std::int32_t id = block.FirstStringId() + static_cast<std::int32_t>(i);
      if (entry >= block.entries.size() || block.entries[entry].id != id)
        return "block " + block.identifierText + ": string " + std::to_string(id) + " has no entry";
      if (Normalised(JoinStringPieces(block.entries[entry].pieces)) != Normalised(strings[i]))
        return "block " + block.identifierText + ": string " + std::to_string(id) + " does not come back";
      ++entry;
      ++*checked;
    }
  }
  return {};
}

TEST(LabelCoverageTest, EveryStringOfTheFixturesComesOut) {
  std::size_t checked = 0;
  for (const char* arch : {"x86", "x64"})
    for (const auto& item : std::filesystem::directory_iterator(testsupport::Fixture(arch, "")))
      if (item.path().extension() == ".exe") {
        EXPECT_EQ(CheckStrings(item.path(), &checked), "") << item.path();
      }
  EXPECT_GT(checked, 20u);
}

TEST(LabelCoverageTest, EveryStringOfRealBinariesComesOut) {
  const std::vector<std::filesystem::path> files = testsupport::WineBinaries();
  if (files.empty()) GTEST_SKIP() << "no real PE binaries installed (Debian package wine64)";
  std::size_t checked = 0;
  std::vector<std::string> failures;
  for (const auto& file : files)
    if (std::string problem = CheckStrings(file, &checked); !problem.empty())
      failures.push_back(file.string() + ": " + problem);
  EXPECT_TRUE(failures.empty()) << failures.size()
                                << " binaries; first: " << (failures.empty() ? "" : failures.front());
  EXPECT_GT(checked, 10000u) << "the real binaries hold many strings";
}

}  // namespace
