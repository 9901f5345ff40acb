// The string table block model: identity, group tags, the visit, and taking
// over the strings of a translated document.
#include "model/strings/CStringBlockResource.h"

#include <algorithm>
#include <iterator>

#include "labels/TagTests.h"
#include "model/CResourceVisitor.h"
#include "model/strings/CStringBlockCommand.h"

namespace model {

namespace {
constexpr const char16_t* kGroupTagText = u"stringtable";
}  // namespace

int CStringBlockResource::Accept(CResourceVisitor& visitor) {
  return visitor.VisitStringBlock(*this);
}

std::shared_ptr<markup::CTagLabelPiece> CStringBlockResource::GroupStartTag() const {
  return markup::MakeStartTag("<stringtable>", "stringtable");
}

std::shared_ptr<markup::CTagLabelPiece> CStringBlockResource::GroupEndTag() const {
  return markup::MakeEndTag("</stringtable>", "stringtable");
}

void CStringBlockResource::DeferEntries(std::vector<std::uint8_t> data) {
  entries.clear();
  data_ = std::move(data);
  state_ = EntryState::Deferred;
}

void CStringBlockResource::EnsureEntries() {
  if (state_ == EntryState::Made) return;
  entries = CStringBlockCommand::ReadEntries(data_, *this);
  state_ = EntryState::Made;  // the data stays, to make them again after a release
}

void CStringBlockResource::EnsureTags() {
  if (state_ != EntryState::Deferred && state_ != EntryState::Released) return;
  entries = CStringBlockCommand::ReadEntries(data_, *this, true);
  state_ = EntryState::TagsOnly;
}

void CStringBlockResource::ReleaseEntries() {
  if ((state_ != EntryState::Made && state_ != EntryState::TagsOnly) || data_.empty()) return;
  for (Entry& entry : entries) {
    entry.pieces.clear();
    entry.pieces.shrink_to_fit();
  }
  state_ = EntryState::Released;
}

namespace {

// The identifier of the entry whose pieces are [first, last); see EntryId.
template <class Iterator>
std::int32_t EntryIdIn(Iterator first, Iterator last) {
  for (; first != last; ++first) {
    const markup::LabelPiecePtr& piece = *first;
    const markup::CTagLabelPiece* tag = markup::AsTag(piece);
    if (!tag || tag->IsInline()) continue;
    const std::size_t open = tag->tagText.find(u'"');
    if (open == std::u16string::npos) return 0;
    const std::size_t close = tag->tagText.find(u'"', open + 1);
    if (close == std::u16string::npos) return 0;
    // The identifier's text, each unit cut to its low byte; one of ordinary
    // length is narrowed on the stack.
    const std::size_t length = close - open - 1;
    char shortDigits[32];
    std::string longDigits;
    char* digits = shortDigits;
    if (length > sizeof shortDigits) {
      longDigits.resize(length);
      digits = longDigits.data();
    }
    for (std::size_t i = 0; i < length; ++i) digits[i] = static_cast<char>(tag->tagText[open + 1 + i] & 0xFF);
    return CStringBlockResource::LeadingNumber(std::string_view(digits, length));
  }
  return 0;
}

}  // namespace

void CStringBlockResource::LoadFromMarkup(markup::LabelPieceList& pieces) {
  entries.clear();
  state_ = EntryState::Made;
  data_.clear();
  auto groupStart = std::find_if(pieces.begin(), pieces.end(), [](const markup::LabelPiecePtr& piece) {
    const markup::CTagLabelPiece* tag = markup::AsTag(piece);
    return tag && markup::IsStartTagContaining(*tag, kGroupTagText);
  });
  if (groupStart == pieces.end()) return;

  const std::int32_t low = FirstStringId();
  const std::int32_t high = LastStringId();
  const auto first = groupStart + 1;
  // The end of the last entry kept: the strings of the following blocks, and
  // the group end tag, stay in the list for their own loads.
  entries.reserve(16);  // a block's identifiers; the model is the copy's, short-lived
  auto keptEnd = first;
  auto entryStart = first;  // the first piece of the entry being read
  for (auto it = first; it != pieces.end(); ++it) {
    const markup::CTagLabelPiece* tag = markup::AsTag(*it);
    if (tag && markup::IsEndTagContaining(*tag, kGroupTagText)) break;
    if (!tag || !tag->IsEnd() || tag->IsStart()) continue;
    // An entry ends at an end tag: its pieces move as one range, out of the
    // list that lets go of them below (the next block's stay).
    const std::int32_t id = EntryIdIn(entryStart, it + 1);
    if (id < low || id > high) break;
    entries.push_back(
        Entry{id, markup::LabelPieceList(std::make_move_iterator(entryStart), std::make_move_iterator(it + 1))});
    keptEnd = it + 1;
    entryStart = it + 1;
  }
  pieces.erase(first, keptEnd);
}

void CStringBlockResource::AdoptTranslation(CResource& translated, bool take) {
  auto* other = dynamic_cast<CStringBlockResource*>(&translated);
  if (!other) return;
  other->EnsureEntries();
  // A released block (or one with its tags alone) whose every entry is
  // translated needs none of its own pieces back; one that keeps some of
  // its strings is made whole first.
  const bool ownPiecesGone = state_ == EntryState::Released || state_ == EntryState::TagsOnly;
  if (!ownPiecesGone || other->entries.size() < entries.size()) EnsureEntries();
  const std::size_t count = std::min(entries.size(), other->entries.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (take)
      entries[i].pieces = std::move(other->entries[i].pieces);
    else
      entries[i].pieces = other->entries[i].pieces;
  }
  // The pieces are the translation's now: nothing may release them.
  state_ = EntryState::Made;
  data_.clear();
  data_.shrink_to_fit();
}

void CStringBlockResource::CopyTranslation(CResource& translated) {
  AdoptTranslation(translated, false);
}

void CStringBlockResource::TakeTranslation(CResource& translated) {
  AdoptTranslation(translated, true);
}

std::int32_t CStringBlockResource::EntryId(const markup::LabelPieceList& pieces) {
  return EntryIdIn(pieces.begin(), pieces.end());
}

std::int32_t CStringBlockResource::LeadingNumber(std::string_view text) {
  // Block numbers are at most 4096 and string identifiers below 65536, so a
  // longer number is clamped rather than allowed to overflow.
  constexpr std::int64_t kLimit = 1 << 24;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(kLimit, value * 10 + (text[i] - '0'));
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t CStringBlockResource::BlockNumber() const {
  return LeadingNumber(identifierText);
}

}  // namespace model
