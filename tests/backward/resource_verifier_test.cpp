// The tag structure check before a write-back: the expected tags are those
// forward conversion emits, an untranslated document passes, and each kind
// of change to the translated tags fails, warns or alerts with its message.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backward/CResourceVerifier.h"
#include "forward/Win32BinaryParser.h"
#include "frame/Exceptions.h"
#include "forward/ExtractResources.h"
#include "image/CResourceParserImpl.h"
#include "model/CConversionState.h"
#include "platform/CodePages.h"
#include "tests/support/PieceCollector.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestEnvironment.h"

namespace {

using backward::CResourceVerifier;
using backward::TagPieceList;
using markup::LabelPieceList;

// Starts with a line break because it is appended to each expected failure text. A text that
// already ends in "\n" therefore has an empty line before the hint, and one that doesn't goes
// straight over to the next line.
constexpr const char* kHint = "\nPlease run the tag verification plug-in for more detailed information.";

std::string FixturePath(const std::string& name) {
  return testsupport::Fixture("x64", name).string();
}

/// The models of a fixture binary, as the writer builds them before a conversion.
class Source {
 public:
  /// `deferred`: the strings kept unsplit, as the writer reads its source.
  explicit Source(const std::string& name, bool deferred = false) : path_(FixturePath(name)) {
    // Widens the path char by char, which gives the same path as long as it is ASCII.
    parser_.InitialiseParserSettings(std::u16string(path_.begin(), path_.end()));
    parser_.SetDeferStringEntries(deferred);
    parser_.EnumerateResources();
    forward::ExtractResources(parser_, false);
  }
  // Refers to the list the parser member owns, so it is valid only while this Source lives.
  const CResourceVerifier::ResourceList& Resources() const { return parser_.Resources(); }
  const std::string& Path() const { return path_; }

  /// The tags the writer collects from the untranslated document, as new
  /// pieces that a test may change.
  LabelPieceList UntranslatedTags() const {
    // The list holds tags alone, no label texts, so callers may use the result of AsTag on its
    // pieces without a null test.
    TagPieceList tags;
    CResourceVerifier::BuildExpectedTags(Resources(), tags);
    LabelPieceList pieces;
    // Copies the tag itself, not just the pointer, so the result shares nothing with the models
    // and outlives the Source.
    for (const auto& tag : tags) pieces.push_back(std::make_shared<markup::CTagLabelPiece>(*tag));
    return pieces;
  }

 private:
  std::string path_;
  image::CResourceParserImpl parser_;
};

/// The tag lines of the markup the parser component sends for `path`.
std::vector<std::string> EmittedTagLines(const std::string& path) {
  // Runs the whole parser component on the file, independently of the models in Source, so that
  // the comparison has two separate results to set against each other.
  auto sink = frame::MakeObject<testsupport::RecordingSink>();
  auto parser = frame::MakeObject<forward::Win32BinaryParser>();
  EXPECT_EQ(parser->Initialize(std::u16string(path.begin(), path.end()), 0, 0, 0, 0, nullptr, sink.Get()), frame::S_OK);
  EXPECT_EQ(parser->Parse(0), frame::S_OK);
  std::vector<std::string> tags;
  // rfind with position 0 can match at the start of the event alone, which makes it a prefix test.
  // Events of other kinds are dropped and the tags keep their order.
  for (const std::string& event : sink->events)
    if (event.rfind("tag ", 0) == 0) tags.push_back(event);
  return tags;
}

// Must give the same form as the tag events of RecordingSink, since both are compared as strings.
// Inline is asked first and wins over the start and end flags. The start tag of string 1 becomes:
// tag S <string id="1">.
std::string TagLine(const markup::CTagLabelPiece& tag) {
  const char* form = tag.IsInline() ? "I" : tag.IsStart() ? "S" : tag.IsEnd() ? "E" : "-";
  return std::string("tag ") + form + " " + platform::CodePages::ToUtf8(tag.tagText);
}

// Building translated lists ------------------------------------------------

std::shared_ptr<markup::CTagLabelPiece> Inline(const std::u16string& text) {
  return markup::MakeInlineTag(text);
}
// Text and name are given separately because the messages use both: an unexpected tag is quoted by
// its text, such as '<strings>', while a tag after the document is quoted by its name, such as
// 'extra'.
std::shared_ptr<markup::CTagLabelPiece> Start(const std::u16string& text, const std::u16string& name) {
  return std::make_shared<markup::CTagLabelPiece>(text, name, true, false, false);
}
std::shared_ptr<markup::CTagLabelPiece> End(const std::u16string& text, const std::u16string& name) {
  return std::make_shared<markup::CTagLabelPiece>(text, name, false, true, false);
}

/// The index of the first tag with `tagText` at or after `from`.
std::size_t Find(const LabelPieceList& pieces, const std::u16string& tagText, std::size_t from = 0) {
  // Calls are nested to reach a tag within an element: Find(p, u"%s", Find(p, kString2)) starts at
  // string 2 and so passes over any %s before it. Nothing stops the search at the end of that
  // element, so the tag must be known to be there.
  for (std::size_t i = from; i < pieces.size(); ++i) {
    // Null for a piece that is no tag, such as a label text; those are skipped.
    const markup::CTagLabelPiece* tag = markup::AsTag(pieces[i]);
    if (tag && tag->tagText == tagText) return i;
  }
  // Throws instead of returning an end index, so that a case whose tag is absent from the fixture
  // fails at once and doesn't change some other place or go past the end.
  throw std::logic_error("tag not in the list: " + platform::CodePages::ToUtf8(tagText));
}
// The place for an insertion directly behind the first tag with this text, so a tag added there
// becomes the first content of that element.
std::size_t After(const LabelPieceList& pieces, const std::u16string& tagText) {
  return Find(pieces, tagText) + 1;
}
// `at` may equal the size, which appends. Indexes from `at` on are out of date afterwards and have
// to be looked up again or corrected by the number of added pieces.
void Insert(LabelPieceList& pieces, std::size_t at, std::initializer_list<markup::LabelPiecePtr> added) {
  pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
}
// The range must lie within the list: at + count may be at most its size.
void Erase(LabelPieceList& pieces, std::size_t at, std::size_t count = 1) {
  pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(at),
               pieces.begin() + static_cast<std::ptrdiff_t>(at + count));
}
// Exchanges the pointers and leaves the pieces as they are. Callers pass two Find calls, both of
// which are done before the list changes, so neither index can be out of date.
void Swap(LabelPieceList& pieces, std::size_t a, std::size_t b) {
  std::swap(pieces[a], pieces[b]);
}

// Tags of the verifier_cases fixture.
const std::u16string kString1 = u"<string id=\"1\">";
// Holds %s and %d, whose order matters: swapping them is a failure case.
const std::u16string kString2 = u"<string id=\"2\">";
// Already contains an escape tag, so an added \n stands beside another one.
const std::u16string kString3 = u"<string id=\"3\">";
// Contains the escapes \n and \r that the reordering case swaps.
const std::u16string kString4 = u"<string id=\"4\">";
// This item has a shortcut in the source, which the deletion cases remove; the item with id 101
// has a hotkey but no shortcut, so the addition cases use that one.
const std::u16string kOpenItem = u"<item id=\"100\">";
const std::u16string kExitItem = u"<item id=\"101\">";
// The label has a hotkey to delete, while the button below has no inline tag at all. The texts
// must match the emitted tags to the character, attribute order included, or Find throws.
const std::u16string kLabel = u"<label x=\"5\" y=\"5\" width=\"60\" height=\"10\" id=\"201\">";
const std::u16string kButton = u"<button x=\"120\" y=\"40\" width=\"50\" height=\"14\" id=\"1\">";

/// An added shortcut of the menu item at `itemAt`, placed after its hotkey.
void AddShortcut(LabelPieceList& pieces, std::size_t itemAt, std::initializer_list<markup::LabelPiecePtr> inner) {
  // The item must have a hotkey of its own; otherwise the search runs on and finds the one of a
  // later item.
  std::size_t at = Find(pieces, u"&", itemAt) + 1;
  // The three insertions go from front to back, each position allowing for those before it. With
  // one "+" the start tag lands at `at`, the separator at at + 1 and the end tag at at + 2; with
  // no inner tags the end tag lands at at + 1.
  Insert(pieces, at, {Start(u"<shortcut>", u"shortcut")});
  Insert(pieces, at + 1, inner);
  Insert(pieces, at + 1 + inner.size(), {End(u"</shortcut>", u"shortcut")});
}
void DeleteShortcut(LabelPieceList& pieces, std::size_t itemAt) {
  const std::size_t at = Find(pieces, u"<shortcut>", itemAt);
  // The end tag is searched from the start tag on, so that of an earlier shortcut can't be taken
  // and the difference can't go below zero. The + 1 takes in the end tag itself: a start at 10 and
  // an end at 12 erase three tags.
  Erase(pieces, at, Find(pieces, u"</shortcut>", at) - at + 1);
}

// An empty `failure` means that the structure passed. The messages are filled in both cases, so a
// test can also check what was reported before a failure.
struct Outcome {
  std::optional<frame::CVerificationException> failure;
  std::vector<std::u16string> messages;
};

Outcome Verify(const LabelPieceList& translated, const Source& source) {
  // The messages collect in an instance shared by the whole process. Each run starts a conversion
  // there first, since the tests compare the list exactly and can't have entries of an earlier run
  // in it.
  model::CConversionState::Instance().Start(model::ConversionMode::Write);
  Outcome outcome;
  try {
    CResourceVerifier verifier;
    verifier.VerifyTagStructure(translated, source.Resources());
  } catch (const frame::CVerificationException& e) {
    // Keeps a copy, because the exception object ends with the handler. Exceptions of other types
    // are not caught here and fail the test.
    outcome.failure = e;
  }
  // Read after the try block so that alerts raised before a failure are kept as well. The list is
  // copied, so the next run can't change this outcome.
  outcome.messages = model::CConversionState::Instance().Messages();
  return outcome;
}

// The expected tags ---------------------------------------------------------

const std::vector<std::string> kAllFixtures = {"verifier_cases.exe",
                                               "menus.exe",
                                               "menus_edge_cases.exe",
                                               "menus_worked_example.exe",
                                               "dialogs.exe",
                                               "dialogs_about.exe",
                                               "dialogs_controls.exe",
                                               "dialogs_dlginit.exe",
                                               "dialogs_forms.exe",
                                               "dialogs_groupbox.exe",
                                               "dlginit_records.exe",
                                               "forward_no_texts.exe",
                                               "forward_six_blocks.exe",
                                               "forward_small_document.exe",
                                               "forward_ten_blocks.exe",
                                               "strings_block_cases.exe",
                                               "strings_two_languages.exe",
                                               "version_dlginit.exe",
                                               "versioninfo_varfirst.exe"};

class FixtureDocument : public testing::TestWithParam<std::string> {};

// The parser component runs the extraction driver with its batches and its
// own count of the document; the expected tags must come out the same.
TEST_P(FixtureDocument, ExpectedTagsAreTheTagsForwardConversionEmits) {
  Source source(GetParam());
  TagPieceList expected;
  CResourceVerifier::BuildExpectedTags(source.Resources(), expected);
  std::vector<std::string> lines;
  for (const auto& tag : expected) lines.push_back(TagLine(*tag));
  // Compares whole vectors, so a missing, an additional or a displaced tag fails, not just a
  // changed text.
  EXPECT_EQ(lines, EmittedTagLines(source.Path()));
}

TEST_P(FixtureDocument, UntranslatedTagsPassWithoutMessages) {
  Source source(GetParam());
  const Outcome outcome = Verify(source.UntranslatedTags(), source);
  // The message behind << is evaluated only when the expectation fails, which is exactly when
  // `failure` holds a value, so an empty optional is never dereferenced.
  EXPECT_FALSE(outcome.failure) << outcome.failure->Message();
  EXPECT_TRUE(outcome.messages.empty());
}

// gtest allows only letters, digits and underscores in test names, so the part from the dot on is
// cut off: "menus.exe" becomes "menus". The names must stay distinct without their extension.
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureDocument, testing::ValuesIn(kAllFixtures),
                         [](const auto& info) { return info.param.substr(0, info.param.find('.')); });

// The writer's list holds the label texts as well; they take no part.
TEST(ResourceVerifier, CollectedDocumentWithTextsPasses) {
  for (const char* name : {"forward_small_document.exe", "dialogs_dlginit.exe", "version_dlginit.exe"}) {
    Source source(name);
    // These pieces come from the parser's output instead of BuildExpectedTags, so the check
    // doesn't compare a list with a copy of itself.
    const Outcome outcome = Verify(testsupport::CollectPieces(source.Path()), source);
    EXPECT_FALSE(outcome.failure) << name << ": " << outcome.failure->Message();
    EXPECT_TRUE(outcome.messages.empty()) << name;
  }
}

// The writer's source keeps its strings unsplit: the walk makes each
// block's tags as it reaches it and lets them go once passed. The outcome
// is that of a source read whole, passing or failing.
TEST(ResourceVerifier, StringsKeptUnsplitGiveTheSameOutcome) {
  for (const char* name : {"forward_ten_blocks.exe", "strings_block_cases.exe", "verifier_cases.exe"}) {
    // The temporary Source is gone after this line; the list stays valid because its pieces are
    // copies.
    const LabelPieceList untranslated = Source(name).UntranslatedTags();
    // The last start tag changed: a failure in the last block.
    LabelPieceList changed = untranslated;
    // Counts down with an unsigned index: the test runs before the decrement takes effect in the
    // body, so a list of three visits 2, 1, 0 and an empty list visits nothing.
    for (std::size_t i = changed.size(); i-- > 0;) {
      const markup::CTagLabelPiece* tag = markup::AsTag(changed[i]);
      if (tag->IsStart() && !tag->IsInline()) {
        // Replaces the pointer in the copied vector. Both vectors share their pieces, so changing
        // the tag in place would change `untranslated` too. One trailing space is enough for a
        // failure, since texts are compared exactly.
        changed[i] = Start(tag->tagText + u" ", tag->name);
        break;
      }
    }
    // The cast gives both pointers the same type, which the braced list needs to deduce its
    // element type. The loop later tells the two lists apart by address.
    for (const LabelPieceList* translated : {&untranslated, const_cast<const LabelPieceList*>(&changed)}) {
      // Each temporary Source lives until the end of its full statement, hence through the whole
      // verification, and the outcome holds nothing that refers to it. A fresh one per run keeps
      // the runs apart.
      const Outcome whole = Verify(*translated, Source(name));
      const Outcome unsplit = Verify(*translated, Source(name, true));
      // Pins down which list has to fail; comparing the two outcomes alone would also accept a
      // verifier that passes or refuses both lists.
      EXPECT_EQ(whole.failure.has_value(), translated == &changed) << name;
      // An ASSERT, because the lines below dereference both failures once one of them is set.
      ASSERT_EQ(unsplit.failure.has_value(), whole.failure.has_value()) << name;
      if (unsplit.failure) {
        EXPECT_EQ(unsplit.failure->Message(), whole.failure->Message()) << name;
      }
      EXPECT_EQ(unsplit.messages, whole.messages) << name;
    }
  }
}

// Without resources not even the enclosing resources tag is expected, although a document with
// resources starts with it.
TEST(ResourceVerifier, EmptyModelExpectsNothing) {
  TagPieceList expected;
  CResourceVerifier::BuildExpectedTags({}, expected);
  EXPECT_TRUE(expected.empty());
}

// Changes that stop the conversion ------------------------------------------

struct FailureCase {
  // Becomes part of the gtest name, so it has to be unique in its table and may hold only letters,
  // digits and underscores.
  const char* name;
  // Works in place on a fresh list for each case, so the cases can't affect each other.
  std::function<void(LabelPieceList&)> change;
  std::string message;  // without the plug-in hint
  // The verifier method the exception must name: VerifyNumPlaceHolders where a placeholder was
  // added or deleted, VerifyTagStructure for the other cases.
  std::string operation;
};

// Which change is fatal depends on the kind of tag. Adding or deleting a placeholder fails for
// both %s and %1. Swapping %s and %d fails too, since such placeholders take their arguments by
// position; %1 and %2 name theirs, so their swap is merely a warning and stands in the other
// table.
const std::vector<FailureCase> kFailures = {
    {"ChangedPositionAttribute",
     [](LabelPieceList& p) {
       // Only x differs, 5 against 6, while the name and the id stay the same: the whole tag text
       // is compared, not just the element.
       p[Find(p, kLabel)] = Start(u"<label x=\"6\" y=\"5\" width=\"60\" height=\"10\" id=\"201\">", u"label");
     },
     "Error: Unexpected tag '<label x=\"6\" y=\"5\" width=\"60\" height=\"10\" id=\"201\">' found, tag '<label x=\"5\" "
     "y=\"5\" width=\"60\" height=\"10\" id=\"201\">' is expected(dialog id = 200).\n",
     "VerifyTagStructure"},
    {"ChangedEndTag", [](LabelPieceList& p) { p[Find(p, u"</button>")] = End(u"</label>", u"label"); },
     "Error: Unexpected tag '</label>' found, tag '</button>' is expected(dialog id = 200 ,control name = 'button' & "
     "id = 1).\n",
     "VerifyTagStructure"},
    {"ChangedGroupStartTag", [](LabelPieceList& p) { p[Find(p, u"<stringtable>")] = Start(u"<strings>", u"strings"); },
     "Error: Unexpected tag '<strings>' found, tag '<stringtable>' is expected.\n", "VerifyTagStructure"},
    {"DeletedPlaceholder", [](LabelPieceList& p) { Erase(p, Find(p, u"%s", Find(p, kString2))); },
     "Error: The tag '%s' has been deleted (string id = 2,control name = 'string' & id = 2).", "VerifyNumPlaceHolders"},
    {"AddedPlaceholder", [](LabelPieceList& p) { Insert(p, After(p, kString1), {Inline(u"%s")}); },
     "Error: The tag '%s' has been added (string id = 1,control name = 'string' & id = 1).", "VerifyNumPlaceHolders"},
    {"DeletedNumberedPlaceholder", [](LabelPieceList& p) { Erase(p, Find(p, u"%1")); },
     "Error: The tag '%1' has been deleted (string id = 1,control name = 'string' & id = 1).", "VerifyNumPlaceHolders"},
    {"AddedNumberedPlaceholder", [](LabelPieceList& p) { Insert(p, Find(p, u"%2") + 1, {Inline(u"%3")}); },
     "Error: The tag '%3' has been added (string id = 1,control name = 'string' & id = 1).", "VerifyNumPlaceHolders"},
    {"ReorderedPlaceholders", [](LabelPieceList& p) { Swap(p, Find(p, u"%s"), Find(p, u"%d")); },
     "Error :The tag order in this segment has been changed (string id = 2,control name = 'string' & id = 2).",
     "VerifyTagStructure"},
    {"EndsEarly", [](LabelPieceList& p) { p.resize(Find(p, u"%d") + 1); },
     "Error: Unexpected end found, tag 'string' is expected.\n", "VerifyTagStructure"},
    {"EndsBeforeTheFirstTag", [](LabelPieceList& p) { p.clear(); },
     "Error: Unexpected end found, tag 'resources' is expected.\n", "VerifyTagStructure"},
    {"TagAfterTheDocument", [](LabelPieceList& p) { p.push_back(Start(u"<extra>", u"extra")); },
     "Error: The tag 'extra' has been added after the resource context.\n", "VerifyTagStructure"},
    // A deleted shortcut makes the translation shorter than the source; a
    // tag after the document must still be refused.
    {"TagAfterTheDocumentOfAShorterTranslation",
     [](LabelPieceList& p) {
       // At least two tags go and one is added, so the list is still shorter than the source. A
       // comparison of the lengths alone would miss the surplus tag.
       DeleteShortcut(p, Find(p, kOpenItem));
       // Has the same text as the regular last tag, so it is refused for its place, not for being
       // unknown.
       p.push_back(End(u"</resources>", u"resources"));
     },
     "Error: The tag 'resources' has been added after the resource context.\n", "VerifyTagStructure"},
    // An added shortcut makes the translation longer; ending early must
    // still be refused.
    {"AddedShortcutThenEndsEarly",
     [](LabelPieceList& p) {
       // Puts three tags into an item that has no shortcut in the source, so from here on
       // positions in the translation and in the source no longer match.
       AddShortcut(p, Find(p, kExitItem), {Inline(u"+")});
       // Cuts directly behind the added end tag. The next tag due is the end of the item, which is
       // why the message names 'item'.
       p.resize(Find(p, u"</shortcut>", Find(p, kExitItem)) + 1);
     },
     "Error: Unexpected end found, tag 'item' is expected.\n", "VerifyTagStructure"},
    // Two key separators are more than an added shortcut may hold.
    {"AddedShortcutOfThreeKeys",
     [](LabelPieceList& p) {
       // Two separators stand for three keys. The group is then not accepted as an added shortcut,
       // and its start tag is compared like any other with the </item> that is due.
       AddShortcut(p, Find(p, kExitItem), {Inline(u"+"), Inline(u"+")});
     },
     "Error: Unexpected tag '<shortcut>' found, tag '</item>' is expected(menu id = 1 ,control name = 'item' & id = "
     "101).\n",
     "VerifyTagStructure"},
};

// gtest finds this function by the argument's type and shows the case name for the parameter;
// without it the output would be the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class FailingChange : public testing::TestWithParam<FailureCase> {};

TEST_P(FailingChange, FailsWithItsMessage) {
  Source source("verifier_cases.exe");
  LabelPieceList translated = source.UntranslatedTags();
  GetParam().change(translated);
  const Outcome outcome = Verify(translated, source);
  // An ASSERT, because the checks below dereference the failure.
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->Message(), GetParam().message + kHint);
  EXPECT_EQ(outcome.failure->ClassName(), "CResourceVerifier");
  EXPECT_EQ(outcome.failure->OperationName(), GetParam().operation);
  // Failures travel in the exception only; the list keeps the alerts that came before.
  for (const std::u16string& message : outcome.messages)
    EXPECT_EQ(message.find(u"Error"), std::u16string::npos) << platform::CodePages::ToUtf8(message);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingChange, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes that convert with a message -----------------------------------------

struct MessageCase {
  const char* name;
  std::function<void(LabelPieceList&)> change;
  // The complete list in the order of reporting, compared exactly: a message too many fails the
  // case as well. The plug-in hint of the failures is not part of these texts.
  std::vector<std::u16string> messages;
};

// Everything here leaves the document convertible. Changed order gives a warning; added or deleted
// hotkeys, escapes and shortcuts give an alert.
const std::vector<MessageCase> kMessages = {
    {"ReorderedNumberedPlaceholders",
     [](LabelPieceList& p) { Swap(p, Find(p, u"%1"), Find(p, u"%2")); },
     {u"Warning: The tag order in this segment has been changed (string id = 1,control name = 'string' & id = 1).\n"}},
    {"ReorderedSpecialCharacters",
     [](LabelPieceList& p) { Swap(p, Find(p, u"\\n", Find(p, kString4)), Find(p, u"\\r")); },
     {u"Warning: The tag order in this segment has been changed (string id = 4,control name = 'string' & id = 4).\n"}},
    {"DeletedHotkey",
     [](LabelPieceList& p) { Erase(p, Find(p, u"&", Find(p, kLabel))); },
     {u"Alert: The tag '&' has been deleted (dialog id = 200,control name = 'label' & id = 201).\n"}},
    // The button's label has no inline tags in the source: the walk must
    // still compare its end tag after the added one.
    {"AddedHotkeyWhereThereWasNone",
     [](LabelPieceList& p) { Insert(p, After(p, kButton), {Inline(u"&")}); },
     {u"Alert: The tag '&' has been added (dialog id = 200,control name = 'button' & id = 1).\n"}},
    {"AddedEscapeBesideAnother",
     [](LabelPieceList& p) { Insert(p, After(p, kString3), {Inline(u"\\n")}); },
     {u"Alert: The tag '\\n' has been added (string id = 3,control name = 'string' & id = 3).\n"}},
    {"DeletedShortcut",
     [](LabelPieceList& p) { DeleteShortcut(p, Find(p, kOpenItem)); },
     {u"Alert: Shortcut key has been deleted(menu resource id = 1, control name = 'item' id = 100)\n"}},
    {"AddedShortcut",
     [](LabelPieceList& p) { AddShortcut(p, Find(p, kExitItem), {Inline(u"+")}); },
     {u"Alert: Shortcut key tags (+) have been added to menu resource id = 1, control name = 'item' & id = 101).\n"}},
    {"AddedSingleKeyShortcutToAPopup",
     [](LabelPieceList& p) { AddShortcut(p, Find(p, u"<item>"), {}); },
     {u"Alert: Shortcut key tags () have been added to menu resource id = 1, control name = 'item').\n"}},
    {"SeveralChanges",
     [](LabelPieceList& p) {
       // Each step looks up its positions anew, so the tags erased before it don't matter. The
       // expected messages follow the document, with the menu first, then the dialog, then the
       // string.
       DeleteShortcut(p, Find(p, kOpenItem));
       Erase(p, Find(p, u"&", Find(p, kLabel)));
       Swap(p, Find(p, u"%1"), Find(p, u"%2"));
     },
     {u"Alert: Shortcut key has been deleted(menu resource id = 1, control name = 'item' id = 100)\n",
      u"Alert: The tag '&' has been deleted (dialog id = 200,control name = 'label' & id = 201).\n",
      u"Warning: The tag order in this segment has been changed (string id = 1,control name = 'string' & id = 1).\n"}},
};

void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << c.name;
}

class ConvertingChange : public testing::TestWithParam<MessageCase> {};

TEST_P(ConvertingChange, PassesWithItsMessages) {
  Source source("verifier_cases.exe");
  LabelPieceList translated = source.UntranslatedTags();
  GetParam().change(translated);
  const Outcome outcome = Verify(translated, source);
  // A message must not turn into a failure: the conversion goes on with the changed tags.
  EXPECT_FALSE(outcome.failure) << outcome.failure->Message();
  EXPECT_EQ(outcome.messages, GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertingChange, testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// Whichever tag the translation stops at, the conversion is refused.
TEST(ResourceVerifier, EveryTruncationFails) {
  for (const char* name : {"verifier_cases.exe", "menus_worked_example.exe", "dialogs_dlginit.exe"}) {
    Source source(name);
    const LabelPieceList full = source.UntranslatedTags();
    // Runs from the empty list up to one tag short of the whole. The full length is left out
    // because the unchanged document passes.
    for (std::size_t length = 0; length < full.size(); ++length) {
      const LabelPieceList truncated(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_TRUE(Verify(truncated, source).failure) << name << " cut to " << length << " tags";
    }
  }
}

// A resource without an id leaves the id out of the message.
TEST(ResourceVerifier, MessageOfAResourceWithoutId) {
  Source source("version_dlginit.exe");
  LabelPieceList translated = source.UntranslatedTags();
  // The tag stands outside a shortcut, so it is reported as an ordinary added tag. Neither the
  // resource nor the control has an id, and the message shows no "id =" for either.
  Insert(translated, After(translated, u"<productname>"), {Inline(u"+")});
  const Outcome outcome = Verify(translated, source);
  EXPECT_FALSE(outcome.failure);
  EXPECT_EQ(outcome.messages, std::vector<std::u16string>{
                                  u"Alert: The tag '+' has been added (versioninfo,control name = 'productname').\n"});
}

}  // namespace
