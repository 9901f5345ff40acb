// The version information model: its group tags, its visit, and taking over
// the fields of a translated document.
#include "model/versioninfo/CVersionInfoResource.h"

#include <algorithm>

#include "labels/TagTests.h"
#include "model/CResourceVisitor.h"

namespace model {

namespace {
constexpr const char* kGroupName = "versioninfo";
constexpr const char* kGroupStartText = "<versioninfo>";
constexpr const char* kGroupEndText = "</versioninfo>";
constexpr const char16_t* kGroupSearchText = u"versioninfo";
}  // namespace

int CVersionInfoResource::Accept(CResourceVisitor& visitor) {
  return visitor.VisitVersionInfo(*this);
}

std::shared_ptr<markup::CTagLabelPiece> CVersionInfoResource::GroupStartTag() const {
  return markup::MakeStartTag(kGroupStartText, kGroupName);
}

std::shared_ptr<markup::CTagLabelPiece> CVersionInfoResource::GroupEndTag() const {
  return markup::MakeEndTag(kGroupEndText, kGroupName);
}

void CVersionInfoResource::LoadFromMarkup(markup::LabelPieceList& pieces) {
  fields.clear();
  auto groupStart = std::find_if(pieces.begin(), pieces.end(), [](const markup::LabelPiecePtr& piece) {
    const markup::CTagLabelPiece* tag = markup::AsTag(piece);
    return tag && markup::IsStartTagContaining(*tag, kGroupSearchText);
  });
  if (groupStart == pieces.end()) return;

  const auto first = groupStart + 1;
  auto lastFieldEnd = first;  // one past the end tag of the last complete field
  VersionField current;
  for (auto it = first; it != pieces.end(); ++it) {
    const markup::CTagLabelPiece* tag = markup::AsTag(*it);
    if (tag && markup::IsEndTagContaining(*tag, kGroupSearchText)) {
      pieces.erase(first, lastFieldEnd);
      return;
    }
    if (!tag && !markup::AsText(*it)) continue;
    current.pieces.push_back(*it);
    if (tag && tag->IsEnd() && !tag->IsStart()) {
      fields.push_back(std::move(current));
      current = VersionField();
      lastFieldEnd = it + 1;
    }
  }
  // No end of the group: the list is left as it was for whoever reports it.
}

void CVersionInfoResource::CopyTranslation(CResource& translated) {
  auto* other = dynamic_cast<CVersionInfoResource*>(&translated);
  if (!other) return;
  const std::size_t count = std::min(fields.size(), other->fields.size());
  for (std::size_t i = 0; i < count; ++i) fields[i].pieces = other->fields[i].pieces;
}

bool CVersionInfoResource::IsFieldKey(std::string_view key) {
  return std::find(std::begin(kVersionFieldKeys), std::end(kVersionFieldKeys), key) != std::end(kVersionFieldKeys);
}

}  // namespace model
