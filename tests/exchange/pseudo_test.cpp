// Pseudo-localisation of every fixture: the document merges under the
// pseudo-locale, and the merged binary's texts are the pseudo texts.

#include <gtest/gtest.h>

#include "host/document/DocumentReader.h"
#include "tests/exchange/ExchangeFixtures.h"

namespace {

using exchangetest::Q;
using exchangetest::Quorvane;

// Each segment's texts and tags in one string, tags in brackets: the
// reader joins adjacent texts that the pseudo targets keep apart.
std::vector<std::u16string> Texts(const host::CBilingualDocument& document, bool targets) {
  std::vector<std::u16string> texts;
  for (const auto& event : document.events) {
    const auto* segment = std::get_if<host::DocumentSegment>(&event);
    if (!segment) continue;
    std::u16string joined;
    for (const auto& piece : targets ? segment->target.value_or(host::SegmentPieces{}) : segment->source)
      joined += std::holds_alternative<host::DocumentText>(piece)
                    ? std::get<host::DocumentText>(piece).text
                    : u"{" + std::get<host::DocumentTag>(piece).text + u"}";
    texts.push_back(joined);
  }
  return texts;
}

// Fixtures the pseudo round trip does not hold for yet, each with why: a
// list that must shrink, never grow.
const std::map<std::string, std::string> kNotYet = {
    {"dialogs_two_code_pages.exe", "list entries in a code page without Latin-1 accents come back as '?'"},
};

TEST(PseudoTest, EveryFixtureMergesUnderThePseudoLocaleAndReExtractsToThePseudoTexts) {
  const auto folder = testsupport::FreshFolder("pseudo");
  std::size_t merged = 0;
  for (const auto& rc : std::filesystem::directory_iterator(std::filesystem::path(QUORVANE_SOURCE_DIR) / "tests/fixtures")) {
    if (rc.path().extension() != ".rc") continue;
    const std::string name = rc.path().stem().string() + ".exe";
    SCOPED_TRACE(name);
    if (kNotYet.contains(name)) continue;
    const auto binary = testsupport::Fixture("x64", name);
    const auto doc = folder / (name + ".vqd");
    if (Quorvane("extract " + Q(binary) + " -o " + Q(doc)).status != 0) continue;  // a fixture of a refused binary
    // A fixture the merge refuses even untranslated is one of the merge's error cases.
    if (Quorvane("merge " + Q(doc) + " -o " + Q(folder / ("plain-" + name)) + " --language 0x407").status != 0) continue;
    const auto pseudo = folder / (name + ".pseudo.vqd");
    ASSERT_EQ(Quorvane("pseudo " + Q(doc) + " -o " + Q(pseudo)).status, 0);
    const host::CBilingualDocument document = host::LoadDocument(pseudo.string());
    EXPECT_EQ(document.targetLanguage, 0x0501);
    const auto target = folder / ("qps-" + name);
    const auto result = Quorvane("merge " + Q(pseudo) + " -o " + Q(target));
    ASSERT_EQ(result.status, 0) << result.err;
    const auto again = folder / ("qps-" + name + ".vqd");
    ASSERT_EQ(Quorvane("extract " + Q(target) + " -o " + Q(again)).status, 0);
    EXPECT_EQ(Texts(host::LoadDocument(again.string()), false), Texts(document, true));
    ++merged;
  }
  EXPECT_GT(merged, 10u);
}

}  // namespace
