// Menu model → markup events: the menu element with one line per entry,
// indented by its nesting, each pop-up's menu element after its item line.
#include <string_view>

#include "labels/TagTests.h"
#include "markup/COutputVisitor.h"
#include "model/menus/CMenuResource.h"

namespace markup {

namespace {

// The layout of one tag of a menu: the tags that begin a line are indented
// by the depth, the menu start tags deepen the entries after them, and the
// tags that end a line are followed by a line feed.
void SendMenuTag(COutputVisitor& visitor, const CTagLabelPiece& tag) {
  const std::u16string& s = tag.tagText;
  const bool menuEnd = s == u"</menu>";
  if (menuEnd) --visitor.indentDepth;
  if ((menuEnd || s == u"<menu>" || s == u"<item>" || s == u"<separator/>" || ContainsText(s, u"item id")) &&
      visitor.indentDepth > 0)
    visitor.SendIndent(visitor.indentDepth);
  if (ContainsText(s, u"menu id")) visitor.SendIndent(1);
  visitor.SendTag(tag);
  if (ContainsText(s, u"menu") && !menuEnd) ++visitor.indentDepth;
  if (s == u"</item>" || ContainsText(s, u"menu") || ContainsText(s, u"separator")) visitor.SendNewline();
}

// A record's pieces, then its children's, depth first. The reader bounds the
// nesting, so the recursion is bounded too.
void SendRecord(COutputVisitor& visitor, const model::CMenuItem& record) {
  for (const LabelPiecePtr& piece : record.pieces) {
    if (const CTagLabelPiece* tag = AsTag(piece))
      SendMenuTag(visitor, *tag);
    else if (const CTextLabelPiece* text = AsText(piece))
      visitor.SendText(text->text);
  }
  for (const model::CMenuItem& child : record.children) SendRecord(visitor, child);
}

}  // namespace

int COutputVisitor::VisitMenu(model::CMenuResource& menu) {
  BeginVisit(Group::Menus, !menu.records.empty());
  indentDepth = 1;
  for (const model::CMenuItem& record : menu.records) SendRecord(*this, record);
  EndVisit(Group::Menus);
  return 0;
}

}  // namespace markup
