// Pseudo-localisation of a document's targets.
#include "exchange/PseudoLocalizer.h"

#include <algorithm>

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

std::size_t UnitsOf(const host::SegmentPiece& piece) {
  if (const auto* text = std::get_if<host::DocumentText>(&piece)) return text->text.size();
  return std::get<host::DocumentTag>(piece).text.size();
}

// The pseudo form of `source`: "[" accented texts and the tags "~~~]", the
// tildes `expandPercent` of the text's length, as many as `limit` (the most
// units the label may hold) leaves room for; without room for the brackets,
// the accented texts alone.
host::SegmentPieces Pseudo(const host::SegmentPieces& source, int expandPercent, std::optional<std::size_t> limit) {
  host::SegmentPieces accented;
  std::size_t textLength = 0, units = 0;
  for (const host::SegmentPiece& piece : source) {
    units += UnitsOf(piece);
    if (const auto* text = std::get_if<host::DocumentText>(&piece)) {
      accented.push_back(host::DocumentText{Accented(text->text)});
      textLength += text->text.size();
    } else {
      accented.push_back(piece);
    }
  }
  std::size_t padding = (textLength * static_cast<std::size_t>(expandPercent) + 99) / 100;
  constexpr std::size_t kBrackets = 2;
  if (limit) {
    if (units + kBrackets > *limit) return accented;
    padding = std::min(padding, *limit - units - kBrackets);
  }
  host::SegmentPieces target{host::DocumentText{u"["}};
  target.insert(target.end(), accented.begin(), accented.end());
  target.push_back(host::DocumentText{std::u16string(padding, u'~') + u"]"});
  return target;
}

}  // namespace

void PseudoLocalize(host::CBilingualDocument& document, int expandPercent) {
  const std::vector<SegmentPlace> places = LocateSegments(document);
  for (std::size_t i = 0; i < places.size(); ++i) {
    const SegmentPlace& place = places[i];
    auto& segment = std::get<host::DocumentSegment>(document.events[place.event]);
    if (place.element == "shortcut") {
      segment.target = segment.source;
    } else {
      // A menu item's label shares its limit with the tab and the shortcut
      // that follow it, which keep their source.
      std::optional<std::size_t> limit = place.lengthLimit;
      if (limit && i + 1 < places.size() && places[i + 1].element == "shortcut") {
        std::size_t shortcut = 1;
        for (const host::SegmentPiece& piece : std::get<host::DocumentSegment>(document.events[places[i + 1].event]).source)
          shortcut += UnitsOf(piece);
        *limit = *limit > shortcut ? *limit - shortcut : 0;
      }
      segment.target = Pseudo(segment.source, expandPercent, limit);
    }
    segment.review = false;
  }
}

}  // namespace exchange
