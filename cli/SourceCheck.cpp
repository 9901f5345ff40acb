/*
 * Walks two event sequences in step: the events extraction gives for the binary, held from
 * construction, and those a caller reads from the document and passes to Compare one at a time.
 * next_ marks the binary's event due next, while Track keeps the nesting depth and the resource
 * tag that Fail puts into its message. Finish must follow the last Compare, because only it
 * notices events the binary has left over. The first difference ends the check with a JobError.
 */
#include "cli/SourceCheck.h"

#include "cli/Command.h"
#include "host/document/CXmlPullParser.h"
#include "platform/CodePages.h"

namespace cli {

namespace {

// Tags of resources stand inside the resources element and their group.
constexpr std::size_t kResourceDepth = 2;

std::string Utf8(std::u16string_view text) {
  return platform::CodePages::ToUtf8(std::u16string(text));
}

std::string Describe(const host::SegmentPieces& pieces) {
  std::u16string text;
  for (const host::SegmentPiece& piece : pieces) {
    if (const auto* t = std::get_if<host::DocumentText>(&piece))
      text += t->text;
    else
      text += std::get<host::DocumentTag>(piece).text;
  }
  return "the source text \"" + Utf8(text) + "\"";
}

std::string Describe(const host::DocumentEvent& event) {
  if (const auto* tag = std::get_if<host::DocumentTag>(&event)) return "the tag " + Utf8(tag->text);
  if (const auto* text = std::get_if<host::DocumentText>(&event)) return "the text \"" + Utf8(text->text) + "\"";
  return Describe(std::get<host::DocumentSegment>(event).source);
}

// Equal on the source side: a segment's target does not count.
bool SameSource(const host::DocumentEvent& a, const host::DocumentEvent& b) {
  if (a.index() != b.index()) return false;
  if (const auto* segment = std::get_if<host::DocumentSegment>(&a))
    return segment->source == std::get<host::DocumentSegment>(b).source;
  return a == b;
}

}  // namespace

// bytes_ is only a view, so the caller's buffer must outlive this object; the other arguments are
// moved in.
CSourceCheck::CSourceCheck(std::vector<host::DocumentEvent> expected, std::string binary, std::string document,
                           std::string_view bytes)
    : expected_(std::move(expected)), binary_(std::move(binary)), document_(std::move(document)), bytes_(bytes) {}

void CSourceCheck::Track(const host::DocumentEvent& event) {
  const auto* tag = std::get_if<host::DocumentTag>(&event);
  if (!tag) return;
  if (tag->kind == host::DocumentTagKind::kStart) {
    // depth_ is tested before it is raised: the first start tag is met at 0, the group at 1 and
    // the resource's own tag at 2, so that third one is kept and deeper tags leave it alone.
    if (depth_ == kResourceDepth) resource_ = tag->text;
    ++depth_;
  } else if (tag->kind == host::DocumentTagKind::kEnd && depth_ > 0) {
    --depth_;
  }
}

void CSourceCheck::Compare(const host::DocumentEvent& event, std::size_t offset) {
  // Fail does not return, so the indexing below stays inside expected_.
  if (next_ == expected_.size()) Fail(offset, Describe(event), "nothing more");
  host::DocumentEvent& expected = expected_[next_++];
  // Tracking comes before the comparison so that a difference on a resource's own tag already
  // names that resource.
  Track(expected);
  if (!SameSource(event, expected)) Fail(offset, Describe(event), Describe(expected));
  // What has been compared is not needed again.
  expected = host::DocumentText{};
}

void CSourceCheck::Finish(std::size_t offset) {
  if (next_ < expected_.size()) {
    Track(expected_[next_]);
    Fail(offset, "its end", Describe(expected_[next_]));
  }
}

void CSourceCheck::Fail(std::size_t offset, const std::string& documentHas, const std::string& binaryHas) const {
  const host::XmlPosition position = host::PositionIn(bytes_, offset);
  std::string where = resource_.empty() ? std::string() : " in the resource " + Utf8(resource_);
  throw JobError(document_ + ":" + std::to_string(position.line) + ": the document does not belong to " + binary_ +
                 " as it is now" + where + ": the document has " + documentHas + " where the binary has " +
                 binaryHas + "; nothing was written. Extract the document again (quorvane extract " + binary_ +
                 ") and carry the translations over.");
}

}  // namespace cli
