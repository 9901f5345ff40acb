// Between a segment's pieces and the texts of the exchange formats.
#include "exchange/LabelText.h"

#include <algorithm>

namespace exchange {

namespace {

using host::DocumentTag;
using host::DocumentTagKind;
using host::DocumentText;
using host::SegmentPieces;

constexpr char16_t kHotkey = u'&';

// The escape tags and the control characters they stand for.
constexpr std::pair<std::u16string_view, char16_t> kEscapes[] = {
    {u"\\n", u'\n'}, {u"\\r", u'\r'}, {u"\\t", u'\t'}, {u"\\b", u'\b'}, {u"\\f", u'\f'}};

// Puts the same text in both string fields, so a tag made here is recognised by its text alone.
DocumentTag InlineTag(std::u16string text) {
  return DocumentTag{DocumentTagKind::kInline, text, text};
}

// Joins text to a preceding text piece and never stores an empty one, so a label built in several
// steps has the same pieces as one built at once.
void AppendText(SegmentPieces& pieces, std::u16string_view text) {
  if (text.empty()) return;
  if (!pieces.empty())
    if (auto* last = std::get_if<DocumentText>(&pieces.back())) {
      last->text += text;
      return;
    }
  pieces.push_back(DocumentText{std::u16string(text)});
}

// Text of a label with hotkeys: "&&" is a literal "&", a lone "&" the
// hotkey tag.
void AppendHotkeyText(SegmentPieces& pieces, std::u16string_view text) {
  // Start of the text not yet appended. "A&&B&C" gives the text "A&B", a hotkey tag and the text
  // "C".
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kHotkey) continue;
    AppendText(pieces, text.substr(from, i - from));
    if (i + 1 < text.size() && text[i + 1] == kHotkey) {
      AppendText(pieces, u"&");
      ++i;
    } else {
      // An "&" at the very end of the text also lands here and becomes a hotkey tag.
      pieces.push_back(InlineTag(u"&"));
    }
    from = i + 1;
  }
  AppendText(pieces, text.substr(from));
}

void AppendLabelText(SegmentPieces& pieces, std::u16string_view text, ResourceKind kind) {
  if (HasHotkeys(kind))
    AppendHotkeyText(pieces, text);
  else
    AppendText(pieces, text);
}

// The counterpart of AppendHotkeyText: text pieces hold a literal "&" once, and doubling it keeps
// it apart from a hotkey. "A&B" becomes "A&&B" in kinds with hotkeys and stays as it is in others.
std::u16string ExchangeText(std::u16string_view text, ResourceKind kind) {
  std::u16string out;
  for (char16_t c : text) {
    out += c;
    if (c == kHotkey && HasHotkeys(kind)) out += c;
  }
  return out;
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The length of a printf directive at `i` ("%-5.2ld"); 0 for none.
// `portable`: only what a C library's printf knows (no "I64", no "w").
std::size_t PrintfLength(std::u16string_view text, std::size_t i, bool portable) {
  std::size_t j = i + 1;
  // Gives 0 past the end, so the steps below can look ahead without testing the length.
  auto at = [&](std::size_t k) -> char16_t { return k < text.size() ? text[k] : 0; };
  while (std::u16string_view(u"-+ #0").find(at(j)) != std::u16string_view::npos && at(j)) ++j;
  if (at(j) == u'*') ++j;
  else while (IsDigit(at(j))) ++j;
  if (at(j) == u'.') {
    ++j;
    if (at(j) == u'*') ++j;
    else while (IsDigit(at(j))) ++j;
  }
  // The first match wins, so longer modifiers must precede their own beginnings. Were "I" tried
  // before "I64", "%I64d" would leave "6" where the conversion is expected and be rejected.
  constexpr std::u16string_view kLengths[] = {u"hh", u"ll", u"I64", u"I32", u"h", u"l", u"L", u"j", u"z", u"t", u"I", u"w"};
  for (std::u16string_view length : kLengths) {
    if (text.substr(j).starts_with(length)) {
      if (portable && (length[0] == u'I' || length == u"w")) return 0;
      j += length.size();
      break;
    }
  }
  const std::u16string_view conversions = portable ? u"diouxXeEfFgGaAcsp" : u"diouxXeEfFgGaAcCsSpn";
  // Without a conversion character it is no directive, whatever came before. "%-5.2ld" passes
  // flag, width, precision and length, ends at "d" and gives 7.
  if (!at(j) || conversions.find(at(j)) == std::u16string_view::npos) return 0;
  return j + 1 - i;
}

// The length of a placeholder at `i`: "%%", a printf directive, or a
// message insert ("%1", "%12", "%1!d!"); 0 for none.
std::size_t PlaceholderLength(std::u16string_view text, std::size_t i) {
  // `i` must lie inside the text. A "%" as the last character is no placeholder.
  if (text[i] != u'%' || i + 1 >= text.size()) return 0;
  if (text[i + 1] == u'%') return 2;
  // Tried before the message insert, so "%1d" is one directive of width 1 and not the insert "%1"
  // followed by a "d".
  if (const std::size_t printf = PrintfLength(text, i, false)) return printf;
  std::size_t j = i + 1;
  // An insert number has one or two digits and does not begin with 0, so "%123" yields "%12" and
  // leaves the "3" as text.
  if (!IsDigit(text[j]) || text[j] == u'0') return 0;
  ++j;
  if (j < text.size() && IsDigit(text[j])) ++j;
  // The format between exclamation marks belongs to the insert: "%1!d!" gives 5. Without a closing
  // mark only "%1" is taken.
  if (j < text.size() && text[j] == u'!') {
    const std::size_t close = text.find(u'!', j + 1);
    if (close != std::u16string_view::npos) j = close + 1;
  }
  return j - i;
}

bool IsPlaceholderTag(const DocumentTag& tag) {
  return !tag.text.empty() && tag.text[0] == u'%';
}

}  // namespace

// Gives text runs in the doubled "&" form and every other tag as a code run. Neighbouring texts
// are merged, so two text runs never follow each other.
LabelRuns ToRuns(const SegmentPieces& pieces, ResourceKind kind) {
  LabelRuns runs;
  auto appendText = [&](std::u16string_view text) {
    if (runs.empty() || runs.back().code) runs.push_back(LabelRun{false, {}});
    runs.back().text += text;
  };
  for (const host::SegmentPiece& piece : pieces) {
    if (const auto* text = std::get_if<DocumentText>(&piece)) {
      appendText(ExchangeText(text->text, kind));
    } else {
      const auto& tag = std::get<DocumentTag>(piece);
      // A hotkey stays inside the text as a single "&", so a translator can move it. The text
      // "A&B", the hotkey tag and the text "C" become the one run "A&&B&C".
      if (HasHotkeys(kind) && tag.text == u"&")
        appendText(u"&");
      else
        runs.push_back(LabelRun{true, tag.text});
    }
  }
  return runs;
}

SegmentPieces FromRuns(const LabelRuns& runs, ResourceKind kind) {
  SegmentPieces pieces;
  for (const LabelRun& run : runs) {
    if (run.code)
      pieces.push_back(InlineTag(run.text));
    else
      AppendLabelText(pieces, run.text, kind);
  }
  return pieces;
}

// Builds on ToRuns, so literal "&" characters come out doubled in kinds with hotkeys, as
// FromBinaryText expects them back.
std::u16string BinaryText(const SegmentPieces& pieces, ResourceKind kind) {
  std::u16string out;
  for (const LabelRun& run : ToRuns(pieces, kind)) {
    if (!run.code) {
      out += run.text;
      continue;
    }
    // A code of the two characters backslash and "n" becomes one line feed; a code not in the
    // table, such as "%s", is written as it stands.
    const auto escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                     [&](const auto& e) { return e.first == run.text; });
    if (escape != std::end(kEscapes))
      out += escape->second;
    else
      out += run.text;
  }
  return out;
}

SegmentPieces FromBinaryText(std::u16string_view text, const SegmentPieces& source, ResourceKind kind) {
  // The source's codes, longest first, so that "%%" is found before "%".
  std::vector<std::u16string> codes;
  bool placeholders = false;
  for (const host::SegmentPiece& piece : source) {
    const auto* tag = std::get_if<DocumentTag>(&piece);
    // An empty code would match everywhere without moving the scan forward, so it is left out. The
    // hotkey is left to AppendLabelText, which can tell "&" from "&&".
    if (!tag || tag->text.empty() || (HasHotkeys(kind) && tag->text == u"&")) continue;
    placeholders = placeholders || IsPlaceholderTag(*tag);
    codes.push_back(tag->text);
  }
  std::sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });

  SegmentPieces pieces;
  std::size_t from = 0;
  // Appends the text waiting before the code, then the tag, and moves `from` behind it. Callers
  // set `i` to `from`, so a code's characters are not scanned again.
  auto code = [&](std::size_t at, std::size_t length, std::u16string tagText) {
    AppendLabelText(pieces, text.substr(from, at - from), kind);
    pieces.push_back(InlineTag(std::move(tagText)));
    from = at + length;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto escape =
        std::find_if(std::begin(kEscapes), std::end(kEscapes), [&](const auto& e) { return e.second == text[i]; });
    if (escape != std::end(kEscapes)) {
      code(i, 1, std::u16string(escape->first));
      i = from;
      continue;
    }
    // Looks for the source's own codes before any general pattern, so the tags are cut as they
    // were in the source.
    const auto known = std::find_if(codes.begin(), codes.end(), [&](const auto& c) { return text.substr(i).starts_with(c); });
    if (known != codes.end()) {
      code(i, known->size(), *known);
      i = from;
      continue;
    }
    // Placeholders the source lacks are recognised only if it has some of its own. Otherwise "100%
    // done" would lose "% d" to a tag, because a space is a valid printf flag.
    if (placeholders) {
      if (const std::size_t length = PlaceholderLength(text, i)) {
        code(i, length, std::u16string(text.substr(i, length)));
        i = from;
        continue;
      }
    }
    ++i;
  }
  AppendLabelText(pieces, text.substr(from), kind);
  return pieces;
}

// True only if there is at least one directive, each is one that C's printf knows, and no stray
// "%" stands in the text. A tag "%%" counts neither for nor against.
bool IsCFormat(const SegmentPieces& pieces) {
  bool directive = false;
  for (const host::SegmentPiece& piece : pieces) {
    if (const auto* text = std::get_if<DocumentText>(&piece)) {
      if (text->text.find(u'%') != std::u16string::npos) return false;
      continue;
    }
    const auto& tag = std::get<DocumentTag>(piece);
    if (!IsPlaceholderTag(tag) || tag.text == u"%%") continue;
    // The directive must fill the whole tag: "%1!d!" and "%I64d" both give 0 here and make the
    // answer false.
    if (PrintfLength(tag.text, 0, true) != tag.text.size()) return false;
    directive = true;
  }
  return directive;
}

std::size_t CountWords(std::u16string_view text) {
  static constexpr std::u16string_view kPunctuation =
      u".,;:!?-@#$%^*_()[]{}/\\'`\"<>\u2018\u2019\u201B\u201C\u201D\u201E\u201F\u2032\u2033\u2039\u203A\u00AB\u00BB"
      u"\u00BF\u00A1\u2026\u00B1\u00B0\u00B7\u00A9\u00AE\u00D7\u00A3\u00A5\u20AC";
  auto isSpace = [](char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x1F ||
           c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
  };
  // A "." between two characters that are not digits separates words, and
  // takes those two characters with it.
  std::u16string spaced;
  // "file.txt" becomes "fil xt" and counts as two words, while "3.5" stays whole and counts as
  // one. Only the count uses this altered copy.
  for (std::size_t i = 0; i < text.size();) {
    if (i + 2 < text.size() && !IsDigit(text[i]) && text[i + 1] == u'.' && !IsDigit(text[i + 2])) {
      spaced += u' ';
      i += 3;
    } else {
      spaced += text[i++];
    }
  }
  std::size_t words = 0;
  bool counted = false;
  for (char16_t c : spaced) {
    if (isSpace(c)) {
      counted = false;
      continue;
    }
    // A word counts at its first character that is not punctuation, and then not again until a
    // space. "well-known" is therefore one word, and a dash between spaces is none.
    if (!counted && kPunctuation.find(c) == std::u16string_view::npos) {
      ++words;
      counted = true;
    }
  }
  return words;
}

}  // namespace exchange
