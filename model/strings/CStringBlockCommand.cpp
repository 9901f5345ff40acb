// String table blocks, binary to model. A block is sixteen strings, each
//
//   WORD length          number of UTF-16 units that follow
//   WCHAR text[length]   the string, no terminator (zero units are kept)
//
// an absent string having length 0. Strings are read while data remains;
// string i of block b has the identifier (b - 1) * 16 + i.
#include "model/strings/CStringBlockCommand.h"

#include <string_view>
#include <vector>

#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "labels/CLabelSplitter.h"
#include "labels/LabelEscapes.h"
#include "platform/ByteCursor.h"

namespace model {

namespace {

constexpr std::u16string_view kStringTagName = u"string";
constexpr std::size_t kStringsPerBlock = 16;
constexpr std::u16string_view kStringEndTag = u"</string>";

// `<string id="..">` into `tag`, which keeps its room from string to string.
void StringStartTag(std::int32_t id, std::u16string& tag) {
  // The identifier's digits, last first.
  char16_t digits[12];
  std::size_t count = 0;
  std::int64_t value = id;
  const bool negative = value < 0;
  if (negative) value = -value;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  tag.assign(u"<string id=\"");
  if (negative) tag += u'-';
  while (count > 0) tag += digits[--count];
  tag += u"\">";
}

bool IsWhiteSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A doubled "%" (a literal percent sign of a format) and a doubled "&" (a
// literal ampersand of a label) are inline tags of their own, so that the
// translator keeps them and the way back writes exactly what the string
// held; a lone "%" or "&" is plain text, written back as it stands.
constexpr std::u16string_view kDoubledPercent = u"%%";
constexpr std::u16string_view kDoubledAmpersand = u"&&";

std::shared_ptr<markup::CTagLabelPiece> MakeTag(std::u16string text, std::u16string_view name, bool start) {
  return std::make_shared<markup::CTagLabelPiece>(std::move(text), std::u16string(name), start, !start, false);
}

// The tags that repeat from string to string of a block, the end tag and
// the inline tags ("%s", "\\n"): the block's entries share one piece for
// each, as copied piece lists share pieces. Nothing changes a tag piece
// once it is made.
class RepeatedTags {
 public:
  std::shared_ptr<markup::CTagLabelPiece> EndTag() {
    if (!end_) end_ = MakeTag(std::u16string(kStringEndTag), kStringTagName, false);
    return end_;
  }
  std::shared_ptr<markup::CTagLabelPiece> InlineTag(std::u16string_view text) {
    for (const auto& tag : inline_)
      if (tag->tagText == text) return tag;
    auto tag = markup::MakeInlineTag(std::u16string(text));
    // A block has a few kinds of inline tag; a string of many different
    // ones does not make the search long.
    if (inline_.size() < kMaxKept) inline_.push_back(tag);
    return tag;
  }

 private:
  static constexpr std::size_t kMaxKept = 16;
  std::shared_ptr<markup::CTagLabelPiece> end_;
  std::vector<std::shared_ptr<markup::CTagLabelPiece>> inline_;
};

// The entry of a string as pieces of its model.
class PieceOut {
 public:
  explicit PieceOut(RepeatedTags& repeated) : repeated_(repeated) {}
  /// Room for the pieces of a string split into `tokens` tokens: its two
  /// tags and about a piece a token (consecutive texts make one).
  void Reserve(std::size_t tokens) { entry_.pieces.reserve(tokens + 2); }
  void StartTag(std::u16string_view tag) {
    entry_.pieces.push_back(MakeTag(std::u16string(tag), kStringTagName, true));
  }
  void Text(std::u16string_view text) { entry_.pieces.push_back(markup::MakeTextPiece(std::u16string(text))); }
  void InlineTag(std::u16string_view text) { entry_.pieces.push_back(repeated_.InlineTag(text)); }
  void EndTag() { entry_.pieces.push_back(repeated_.EndTag()); }
  CStringBlockResource::Entry& Entry() { return entry_; }

 private:
  RepeatedTags& repeated_;
  CStringBlockResource::Entry entry_;
};

// An escape or placeholder record becomes an inline tag; white space the
// record carries at its edges stays outside the tag as one space.
void AppendInlineRecord(std::u16string_view text, PieceOut& out, bool tagsOnly) {
  if (!text.empty() && text.front() == u' ') {
    if (!tagsOnly) out.Text(u" ");
    std::size_t lead = 0;
    while (lead < text.size() && IsWhiteSpace(text[lead])) ++lead;
    text.remove_prefix(lead);
  }
  const bool trailingSpace = !text.empty() && text.back() == u' ';
  if (trailingSpace)
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  if (!text.empty()) out.InlineTag(text);
  if (trailingSpace && !tagsOnly) out.Text(u" ");
}

// The buffers a block's strings are prepared in, one string after another:
// each keeps the room the strings before it needed, so that a string costs
// no allocation of its own once the first few are done.
struct EntryScratch {
  std::u16string label;
  std::u16string startTag;
  std::u16string run;
  markup::TokenViewList tokens;
};

// Hands `out` the entry of a non-empty string: its start tag, the pieces
// of the split text and its end tag. With `tagsOnly`, the tags alone, in
// the same order.
void EmitEntry(std::u16string_view text, std::int32_t id, PieceOut& out, EntryScratch& scratch, bool tagsOnly) {
  std::u16string& label = scratch.label;
  label.clear();
  markup::AppendEscapedControlChars(label, text, false);

  // The grammar needs something after a trailing placeholder to end it; the
  // space appended for that is taken off the last token again.
  label += u' ';
  markup::TokenViewList& tokens = scratch.tokens;
  tokens.clear();
  markup::CLabelSplitter splitter;
  splitter.SetGrammar(markup::kGrammarString);
  splitter.SplitLabel(std::u16string_view(label), tokens);
  if (!tokens.empty() && !tokens.back().text.empty()) tokens.back().text.remove_suffix(1);

  out.Reserve(tokens.size());
  StringStartTag(id, scratch.startTag);
  out.StartTag(scratch.startTag);
  std::u16string& run = scratch.run;
  run.clear();
  bool inRun = false;
  auto flushRun = [&] {
    if (inRun && !run.empty()) out.Text(run);
    run.clear();
    inRun = false;
  };
  // Text the grammar saw with its backslashes doubled, as the translator
  // reads it.
  auto appendText = [&](std::u16string_view recordText) {
    if (tagsOnly) return;
    markup::AppendUndoubled(run, recordText, u"\\");
    inRun = true;
  };
  for (const markup::TokenView& token : tokens) {
    if (token.type == markup::kRecordText) {
      if (token.text == kDoubledPercent) {
        flushRun();
        out.InlineTag(kDoubledPercent);
        continue;
      }
      std::u16string_view rest = token.text;
      for (std::size_t pair = rest.find(kDoubledAmpersand); pair != std::u16string_view::npos;
           pair = rest.find(kDoubledAmpersand)) {
        appendText(rest.substr(0, pair));
        flushRun();
        out.InlineTag(kDoubledAmpersand);
        rest.remove_prefix(pair + kDoubledAmpersand.size());
      }
      appendText(rest);
      continue;
    }
    flushRun();
    AppendInlineRecord(token.text, out, tagsOnly);
  }
  flushRun();
  out.EndTag();
}

std::optional<CStringBlockResource::Entry> MakeBlockEntry(std::u16string_view text, std::int32_t id,
                                                          RepeatedTags& repeated, EntryScratch& scratch,
                                                          bool tagsOnly = false) {
  if (text.empty()) return std::nullopt;
  PieceOut out(repeated);
  out.Entry().id = id;
  EmitEntry(text, id, out, scratch, tagsOnly);
  return std::move(out.Entry());
}

}  // namespace

std::optional<CStringBlockResource::Entry> CStringBlockCommand::MakeEntry(const std::u16string& text, std::int32_t id) {
  RepeatedTags repeated;
  EntryScratch scratch;
  return MakeBlockEntry(text, id, repeated, scratch);
}

namespace {

// Calls `take(text, id)` for every string of the block, in order, `text`
// living until the next call; a string that runs past the end raises
// CParserException with the corrupted-document message. Without `kTexts`
// the strings are only checked, and `take` is not called.
template <bool kTexts = true, typename Take>
void ReadStrings(std::span<const std::uint8_t> data, const CStringBlockResource& block, Take&& take) {
  const std::int64_t firstId = block.FirstStringId();
  platform::ByteCursor cursor(data);
  std::int64_t index = 0;
  // Every string is decoded into the one buffer.
  std::u16string text;
  try {
    for (; !cursor.atEnd(); ++index) {
      const std::uint16_t length = cursor.read16("string length");
      if constexpr (kTexts) {
        const std::span<const std::uint8_t> bytes = cursor.readBytes(2 * std::uint64_t{length}, "string characters");
        text.resize(length);
        for (std::size_t i = 0; i < text.size(); ++i)
          text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        take(std::u16string_view(text), static_cast<std::int32_t>(firstId + index));
      } else {
        cursor.skip(2 * std::uint64_t{length}, "string characters");
      }
    }
  } catch (const platform::CursorError& error) {
    frame::TraceF("String table block %s, string %lld: %s\n", block.identifierText.c_str(),
                  static_cast<long long>(index), error.what());
    throw frame::CParserException(frame::kCorruptedDocumentMessage);
  }
}

CStringBlockResource& AsBlock(CResource& resource) {
  auto* block = dynamic_cast<CStringBlockResource*>(&resource);
  if (!block) {
    frame::TraceF("String table %s: the model is not a string table block\n", resource.identifierText.c_str());
    throw frame::CParserException(frame::kCorruptedDocumentMessage);
  }
  return *block;
}

}  // namespace

std::vector<CStringBlockResource::Entry> CStringBlockCommand::ReadEntries(std::span<const std::uint8_t> data,
                                                                          const CStringBlockResource& block,
                                                                          bool tagsOnly) {
  std::vector<CStringBlockResource::Entry> entries;
  entries.reserve(kStringsPerBlock);
  RepeatedTags repeated;
  EntryScratch scratch;
  ReadStrings(data, block, [&](std::u16string_view text, std::int32_t id) {
    if (auto entry = MakeBlockEntry(text, id, repeated, scratch, tagsOnly)) entries.push_back(std::move(*entry));
  });
  return entries;
}

void CStringBlockCommand::Execute(std::span<const std::uint8_t> data, CResource& resource) {
  CStringBlockResource& block = AsBlock(resource);
  block.entries = ReadEntries(data, block);
}

void CStringBlockCommand::ExecuteDeferred(std::span<const std::uint8_t> data, CResource& resource) {
  CStringBlockResource& block = AsBlock(resource);
  ReadStrings<false>(data, block, [](std::u16string_view, std::int32_t) {});
  block.DeferEntries(std::vector<std::uint8_t>(data.begin(), data.end()));
}

}  // namespace model
