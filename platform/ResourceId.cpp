// Resource type and name identifiers, with the case-blind name comparison of
// the system's resource lookup.
#include "platform/ResourceId.h"

namespace platform {

namespace {

// Turns resource names between UTF-8 and UTF-16 and decides when two resource identifiers are
// equal. Text given to FromUtf8 is decoded once and held as UTF-16, so comparison works on code
// units and toString encodes back on request. Malformed input in either direction becomes U+FFFD
// instead of an error, so a damaged name does not survive a round trip. Equality folds both sides
// through UpperCase as it goes and leaves the stored spelling alone.
constexpr char16_t kReplacement = 0xFFFD;

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
      // extra increment skips the low half, which would otherwise be read again as a lone
      // surrogate.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A half without its partner has no valid UTF-8 form.
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    std::uint32_t cp = 0;
    // Smallest code point that needs this sequence length; without it C0 80 would pass as an
    // overlong U+0000.
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
      length = 1, cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, cp = lead & 0x07, minimum = 0x10000;
    }
    // A stray continuation byte or a lead of F8 and above leaves length at 0. The size test comes
    // before the loop so that a sequence cut off at the end is not read past the text.
    bool valid = length != 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    valid = valid && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!valid) {
      out.push_back(kReplacement);
      // Stepping one byte, not the whole claimed length, keeps good text after a broken lead: E2
      // 82 41 gives U+FFFD twice and then A.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

}  // namespace

ResourceId ResourceId::FromUtf8(std::string_view name) {
  return ResourceId(ToUtf16(name));
}

std::string ResourceId::toString() const {
  return isName_ ? ToUtf8(name_) : std::to_string(number_);
}

char16_t ResourceId::UpperCase(char16_t unit) noexcept {
  const auto minus = [unit](int delta) { return static_cast<char16_t>(unit - delta); };
  if (unit >= u'a' && unit <= u'z') {
    return minus(0x20);
  }
  if (unit < 0x00E0) {
    return unit;
  }
  // Latin-1: à..þ except the division sign; ÿ pairs with Ÿ in Extended-A.
  if (unit <= 0x00FE) {
    return unit == 0x00F7 ? unit : minus(0x20);
  }
  if (unit == 0x00FF) {
    return 0x0178;
  }
  // Latin Extended-A pairs capital/small letters; which one comes first
  // changes twice in the block.
  if ((unit >= 0x0100 && unit <= 0x012F) || (unit >= 0x0132 && unit <= 0x0137) || (unit >= 0x014A && unit <= 0x0177)) {
    // Capitals are even here, so 0x0101 goes to 0x0100. Units in the gaps between the ranges, such
    // as dotless i at 0x0131, break the pattern and fall through unchanged.
    return (unit & 1) ? minus(1) : unit;
  }
  if ((unit >= 0x0139 && unit <= 0x0148) || (unit >= 0x0179 && unit <= 0x017E)) {
    // Capitals are odd here: 0x013A goes to 0x0139.
    return (unit & 1) ? unit : minus(1);
  }
  // Greek, with the final sigma folded onto sigma.
  if (unit == 0x03C2) {
    return 0x03A3;
  }
  if ((unit >= 0x03B1 && unit <= 0x03C1) || (unit >= 0x03C3 && unit <= 0x03CB)) {
    return minus(0x20);
  }
  // Accented Greek vowels do not keep one distance from their capitals: 0x26 here, 0x25 for the
  // next three, 0x40 for 0x03CC and 0x3F for the last two.
  if (unit == 0x03AC) {
    return 0x0386;
  }
  if (unit >= 0x03AD && unit <= 0x03AF) {
    return minus(0x25);
  }
  if (unit == 0x03CC) {
    return 0x038C;
  }
  if (unit == 0x03CD || unit == 0x03CE) {
    return minus(0x3F);
  }
  // Cyrillic.
  if (unit >= 0x0430 && unit <= 0x044F) {
    return minus(0x20);
  }
  if (unit >= 0x0450 && unit <= 0x045F) {
    return minus(0x50);
  }
  // Full-width Latin.
  if (unit >= 0xFF41 && unit <= 0xFF5A) {
    return minus(0x20);
  }
  return unit;
}

bool operator==(const ResourceId& a, const ResourceId& b) noexcept {
  if (a.isName_ != b.isName_) {
    return false;
  }
  if (!a.isName_) {
    return a.number_ == b.number_;
  }
  if (a.name_.size() != b.name_.size()) {
    return false;
  }
  // Folding maps one unit to one unit, so names of different length could be ruled out above.
  // Surrogates map to themselves, so characters above U+FFFF must match exactly.
  for (std::size_t i = 0; i < a.name_.size(); ++i) {
    if (ResourceId::UpperCase(a.name_[i]) != ResourceId::UpperCase(b.name_[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
