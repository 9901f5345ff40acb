// The dialogs' part of the markup document: each dialog record's label
// pieces as tag and text events, with the dialog layout (tabs before and
// line feeds after the structural tags; label texts and inline tags have
// none).
#include "labels/TagTests.h"
#include "markup/COutputVisitor.h"
#include "model/dialogs/CDialogResource.h"

namespace markup {

namespace {

// Every dialog starts at this depth: inside "<resources>" and "<dialogs>".
constexpr int kDialogIndentDepth = 2;

// A start tag is indented when it holds one of these, and deepens the
// indentation for what follows when it holds one of the second.
constexpr std::initializer_list<std::u16string_view> kIndentedStart = {
    u"dialog", u"combobox", u"listbox",     u"groupbox", u"items", u"button",
    u"label",  u"radiobutton", u"checkbox", u"caption",  u"item"};
constexpr std::initializer_list<std::u16string_view> kDeepens = {u"items", u"combobox", u"listbox"};
// Any other tag gets shallower first when it holds one of these, and is
// indented when it holds one of the second.
constexpr std::initializer_list<std::u16string_view> kShallows = {u"/items", u"/combobox", u"/listbox"};
constexpr std::initializer_list<std::u16string_view> kIndentedOther = {u"dialog", u"combobox", u"listbox",
                                                                       u"groupbox", u"items"};
// A line feed follows a tag that holds one of these.
constexpr std::initializer_list<std::u16string_view> kFollowedByNewline = {
    u"dialog",       u"groupbox",  u"combobox", u"listbox",  u"items", u"/label",
    u"/button",      u"/radiobutton", u"/checkbox", u"/edit", u"/caption", u"/item"};

}  // namespace

int COutputVisitor::VisitDialog(model::CDialogResource& resource) {
  BeginVisit(Group::Dialogs, resource.HasMarkup());
  for (const model::CDialogItem& dialog : resource.items) {
    indentDepth = kDialogIndentDepth;
    for (const LabelPiecePtr& piece : dialog.pieces) {
      if (const CTextLabelPiece* text = AsText(piece)) {
        SendText(text->text);
        continue;
      }
      const CTagLabelPiece* tag = AsTag(piece);
      if (!tag) continue;
      if (tag->IsInline()) {
        SendTag(*tag);
        continue;
      }
      const std::u16string_view tagText = tag->tagText;
      if (tag->IsStart()) {
        if (ContainsAnyText(tagText, kIndentedStart)) SendIndent(indentDepth);
        if (ContainsAnyText(tagText, kDeepens)) ++indentDepth;
      } else {
        if (ContainsAnyText(tagText, kShallows)) --indentDepth;
        if (ContainsAnyText(tagText, kIndentedOther)) SendIndent(indentDepth);
      }
      SendTag(*tag);
      if (ContainsAnyText(tagText, kFollowedByNewline)) SendNewline();
    }
  }
  EndVisit(Group::Dialogs);
  return 0;
}

}  // namespace markup
