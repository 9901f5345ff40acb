// The dialogs' part of the markup document: each dialog record's label
// pieces as tag and text events, with the dialog layout (tabs before and
// line feeds after the structural tags; label texts and inline tags have
// none).
#include <string>

#include "markup/COutputVisitor.h"
#include "labels/WordSet.h"
#include "model/dialogs/CDialogResource.h"

namespace markup {

namespace {
// Every dialog starts at this depth: inside "<resources>" and "<dialogs>".
constexpr int kDialogIndentDepth = 2;

// Every word the dialog layout rules ask of a tag, looked for in one pass.
constexpr std::u16string_view kDialogLayoutWords[] = {
    u"dialog",      u"combobox", u"listbox",      u"groupbox",  u"items",  u"button",    u"label",
    u"radiobutton", u"checkbox", u"caption",      u"item",      u"/items", u"/combobox", u"/listbox",
    u"/label",      u"/button",  u"/radiobutton", u"/checkbox", u"/edit",  u"/caption",  u"/item"};
constexpr WordSet kDialogLayout(kDialogLayoutWords);

// A start tag is indented when it holds one of these, and deepens the
// indentation for what follows when it holds one of the second.
constexpr std::u16string_view kIndentedStart[] = {u"dialog",   u"combobox", u"listbox", u"groupbox",
                                                  u"items",    u"button",   u"label",   u"radiobutton",
                                                  u"checkbox", u"caption",  u"item"};
constexpr std::u16string_view kDeepens[] = {u"items", u"combobox", u"listbox"};
// Any other tag gets shallower first when it holds one of these, and is
// indented when it holds one of the second.
constexpr std::u16string_view kShallows[] = {u"/items", u"/combobox", u"/listbox"};
constexpr std::u16string_view kIndentedOther[] = {u"dialog", u"combobox", u"listbox", u"groupbox", u"items"};
// A newline follows a tag that holds one of these.
constexpr std::u16string_view kFollowedByNewline[] = {u"dialog",    u"groupbox", u"combobox", u"listbox",
                                                      u"items",     u"/label",   u"/button",  u"/radiobutton",
                                                      u"/checkbox", u"/edit",    u"/caption", u"/item"};

constexpr WordSet::Mask kIndentedStartBits = kDialogLayout.BitsOf(kIndentedStart);
constexpr WordSet::Mask kDeepensBits = kDialogLayout.BitsOf(kDeepens);
constexpr WordSet::Mask kShallowsBits = kDialogLayout.BitsOf(kShallows);
constexpr WordSet::Mask kIndentedOtherBits = kDialogLayout.BitsOf(kIndentedOther);
constexpr WordSet::Mask kFollowedByNewlineBits = kDialogLayout.BitsOf(kFollowedByNewline);

// A dialog resource's events between its group tags, to `out`: its
// dialogs' pieces, each structural tag with the tabs before it and the line
// feed after it that the layout rules give it.
template <class Out>
void EmitDialogEvents(const model::CDialogResource& resource, Out& out) {
  for (const model::CDialogItem& dialog : resource.items) {
    int depth = kDialogIndentDepth;
    for (const LabelPiecePtr& piece : dialog.pieces) {
      if (const CTextLabelPiece* text = AsText(piece)) {
        out.Text(text->text);
        continue;
      }
      const CTagLabelPiece* tag = AsTag(piece);
      if (!tag) continue;
      if (tag->IsInline()) {
        out.Tag(*tag);
        continue;
      }
      const WordSet::Mask words = kDialogLayout.Found(tag->tagText);
      if (tag->IsStart()) {
        if (words & kIndentedStartBits) out.Indent(depth);
        if (words & kDeepensBits) ++depth;
      } else {
        if (words & kShallowsBits) --depth;
        if (words & kIndentedOtherBits) out.Indent(depth);
      }
      out.Tag(*tag);
      if (words & kFollowedByNewlineBits) out.Text(u"\n");
    }
  }
}

// The events go to the visitor's sink...
struct SentEvents {
  COutputVisitor& visitor;
  void Text(std::u16string_view text) { visitor.SendText(text); }
  void Tag(const CTagLabelPiece& tag) { visitor.SendTag(tag); }
  void Indent(int depth) { visitor.SendIndent(depth); }
};

// ...or are written down, to be sent later.
struct WrittenEvents {
  CRenderedEvents& events;
  void Text(std::u16string_view text) { events.AddText(text); }
  void Tag(const CTagLabelPiece& tag) { events.AddTag(tag); }
  void Indent(int depth) {
    // As SendIndent: a depth below zero is no tab at all.
    static constexpr std::u16string_view kTabs = u"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    const std::size_t count = depth > 0 ? static_cast<std::size_t>(depth) : 0;
    if (count <= kTabs.size())
      events.AddText(kTabs.substr(0, count));
    else
      events.AddText(std::u16string(count, u'\t'));
  }
};
}  // namespace

CRenderedEvents COutputVisitor::RenderDialog(const model::CDialogResource& resource) {
  CRenderedEvents rendered;
  rendered.hasContent = resource.HasMarkup();
  WrittenEvents out{rendered};
  EmitDialogEvents(resource, out);
  return rendered;
}

int COutputVisitor::VisitDialog(model::CDialogResource& resource) {
  if (VisitRendered(Group::Dialogs)) return 0;
  BeginVisit(Group::Dialogs, resource.HasMarkup());
  SentEvents out{*this};
  EmitDialogEvents(resource, out);
  EndVisit(Group::Dialogs);
  return 0;
}

}  // namespace markup
