// The string table block model: identity, group tags and the visit.
#include "model/strings/CStringBlockResource.h"

#include <algorithm>

#include "model/CResourceVisitor.h"

namespace model {

int CStringBlockResource::Accept(CResourceVisitor& visitor) {
  return visitor.VisitStringBlock(*this);
}

std::shared_ptr<markup::CTagLabelPiece> CStringBlockResource::GroupStartTag() const {
  return markup::MakeStartTag("<stringtable>", "stringtable");
}

std::shared_ptr<markup::CTagLabelPiece> CStringBlockResource::GroupEndTag() const {
  return markup::MakeEndTag("</stringtable>", "stringtable");
}

void CStringBlockResource::LoadFromMarkup(markup::LabelPieceList&) {}

std::int32_t CStringBlockResource::BlockNumber() const {
  // Like atoi: optional white space and sign, then the leading digits. Block
  // numbers are at most 4096, so a longer number is clamped rather than
  // allowed to overflow the identifier arithmetic.
  constexpr std::int64_t kLimit = 1 << 20;
  std::size_t i = 0;
  while (i < identifierText.size() && (identifierText[i] == ' ' || identifierText[i] == '\t')) ++i;
  bool negative = false;
  if (i < identifierText.size() && (identifierText[i] == '+' || identifierText[i] == '-')) {
    negative = identifierText[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < identifierText.size() && identifierText[i] >= '0' && identifierText[i] <= '9'; ++i)
    value = std::min(kLimit, value * 10 + (identifierText[i] - '0'));
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace model
