// Pseudo-localisation of a document's targets.
#include "exchange/PseudoLocalizer.h"

#include "exchange/SegmentLocator.h"

namespace exchange {

namespace {

// Accented forms within Latin-1, which every Western ANSI code page holds:
// narrow texts of the binary (list entries) take them too.
constexpr std::u16string_view kLower = u"\u00E1b\u00E7d\u00E9fgh\u00EDjklmn\u00F3pqrst\u00FAvwx\u00FDz";
constexpr std::u16string_view kUpper = u"\u00C1B\u00C7D\u00C9FGH\u00CDJKLMN\u00D3PQRST\u00DAVWX\u00DDZ";

std::u16string Accented(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = kLower[c - u'a'];
    else if (c >= u'A' && c <= u'Z') c = kUpper[c - u'A'];
  }
  return out;
}

host::SegmentPieces Pseudo(const host::SegmentPieces& source, int expandPercent) {
  host::SegmentPieces target{host::DocumentText{u"["}};
  std::size_t length = 0;
  for (const host::SegmentPiece& piece : source) {
    if (const auto* text = std::get_if<host::DocumentText>(&piece)) {
      target.push_back(host::DocumentText{Accented(text->text)});
      length += text->text.size();
    } else {
      target.push_back(piece);
    }
  }
  const std::size_t padding = (length * static_cast<std::size_t>(expandPercent) + 99) / 100;
  target.push_back(host::DocumentText{std::u16string(padding, u'~') + u"]"});
  return target;
}

}  // namespace

void PseudoLocalize(host::CBilingualDocument& document, int expandPercent) {
  for (const SegmentPlace& place : LocateSegments(document)) {
    auto& segment = std::get<host::DocumentSegment>(document.events[place.event]);
    segment.target = place.element == "shortcut" ? segment.source : Pseudo(segment.source, expandPercent);
    segment.review = false;
  }
}

}  // namespace exchange
