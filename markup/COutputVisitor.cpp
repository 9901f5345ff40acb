/*
 * Streams resource visits to an event sink as nested markup. BeginVisit and EndVisit use the
 * process-wide CDocumentState to decide which group tags to write, while content goes out through
 * SendTag and SendText. Those two either obey the tap or build an event object and deliver it
 * through SendEvent. The state's countToVisit must be set before the first visit, because EndVisit
 * compares against it.
 */
#include "markup/COutputVisitor.h"

#include <string>

#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "host/FrameworkObjectFactory.h"
#include "labels/TagTests.h"
#include "platform/CodePages.h"

namespace markup {

namespace {

// Indexed by the numeric value of Group, so the order must match that enum.
constexpr std::string_view kGroupNames[] = {"menus", "dialogs", "stringtable", "versioninfo"};
const std::u16string kNewline = u"\n";

}  // namespace

COutputVisitor::COutputVisitor(frame::IEvents* sink, const frame::ComponentInfo& component, const frame::IID& iid)
    : sink_(sink), component_(component), iid_(iid) {}

// Sends nothing and does not go through BeginVisit, so this call leaves visitedCount unchanged.
int COutputVisitor::VisitDlgInit(model::CDlgInitResource&) {
  return 0;
}

frame::HRESULT COutputVisitor::ReportSinkFailure(frame::HRESULT hr) {
  frame::ReportError(component_, frame::ComErrorText(hr), iid_, hr);
  return hr;
}

template <class Create, class Deliver>
frame::HRESULT COutputVisitor::SendEvent(const char* what, Create&& create, Deliver&& deliver) {
  try {
    // Every event is a new object of its own: the sink may keep it.
    auto object = create();
    if (!object) return frame::E_FAIL;
    if (!sink_) return frame::S_OK;
    // A delivery failure is recorded but not returned: the result is still S_OK, and E_FAIL is
    // kept for a missing object or an exception.
    if (const frame::HRESULT hr = deliver(*sink_.Get(), object.Get()); frame::Failed(hr)) ReportSinkFailure(hr);
    return frame::S_OK;
  } catch (const std::exception& e) {
    frame::ReportError(component_, std::string_view(std::string("Failed to send a ") + what + " event: " + e.what()),
                       iid_, frame::E_FAIL);
    return frame::E_FAIL;
  }
}

frame::HRESULT COutputVisitor::SendTag(const CTagLabelPiece& piece) {
  if (tap_) {
    tap_->Tag(piece, transientTag_);
    return frame::S_OK;
  }
  return SendEvent(
      "tag", [&] { return host::NewTag(piece.tagText, piece.name, piece.IsStart(), piece.IsEnd(), piece.IsInline()); },
      [](frame::IEvents& sink, frame::ITag* tag) { return sink.Tag(tag); });
}

frame::HRESULT COutputVisitor::SendText(const std::u16string& text) {
  if (tap_) return frame::S_OK;
  return SendEvent(
      "text", [&] { return host::NewText(text); },
      [](frame::IEvents& sink, frame::IText* object) { return sink.Text(object); });
}

void COutputVisitor::SendGroupTag(std::string_view name, bool start) {
  if (name.find("resources") == std::string_view::npos) SendIndent(1);
  const std::string text = (start ? "<" : "</") + std::string(name) + ">";
  // The piece made below is a temporary that dies with the statement, so a tap must learn not to
  // keep its address.
  transientTag_ = true;
  SendTag(start ? *MakeStartTag(text, name) : *MakeEndTag(text, name));
  transientTag_ = false;
  SendNewline();
}

void COutputVisitor::SendIndent(int n) {
  // A depth below zero is no tab at all.
  SendText(std::u16string(n > 0 ? static_cast<std::size_t>(n) : 0, u'\t'));
}

void COutputVisitor::SendNewline() {
  SendText(kNewline);
}

void COutputVisitor::SendPieces(const LabelPieceList& pieces) {
  for (const LabelPiecePtr& piece : pieces) {
    if (const CTagLabelPiece* tag = AsTag(piece))
      SendTag(*tag);
    else if (const CTextLabelPiece* text = AsText(piece))
      SendText(text->text);
  }
}

void COutputVisitor::BeginVisit(Group group, bool hasSomethingToEmit) {
  CDocumentState& state = CDocumentState::Instance();
  state.visitedCount += 1;
  if (!state.resourcesOpen && hasSomethingToEmit) {
    state.resourcesOpen = true;
    SendGroupTag("resources", true);
  }
  const int g = static_cast<int>(group);
  // The search covers lower-numbered groups only, so visits must come in Group order. With dialogs
  // (1) open, a version info visit (3) finds 2 closed, closes 1 and opens 3; with nothing to emit
  // it still closes 1.
  if (!state.groupOpen[g]) {
    // Close the nearest open group before this one; a menus visit closes nothing.
    for (int before = g - 1; before >= 0; --before) {
      if (state.groupOpen[before]) {
        state.groupOpen[before] = false;
        SendGroupTag(kGroupNames[before], false);
        break;
      }
    }
    if (hasSomethingToEmit) {
      state.groupOpen[g] = true;
      SendGroupTag(kGroupNames[g], true);
    }
  }
}

void COutputVisitor::EndVisit(Group group) {
  CDocumentState& state = CDocumentState::Instance();
  // With countToVisit at 3, the first two visits return here and the third closes the document,
  // the group before resources to keep the tags nested.
  if (state.visitedCount != state.countToVisit) return;
  const int g = static_cast<int>(group);
  if (state.groupOpen[g]) {
    state.groupOpen[g] = false;
    SendGroupTag(kGroupNames[g], false);
  }
  if (state.resourcesOpen) {
    state.resourcesOpen = false;
    SendGroupTag("resources", false);
  }
}

}  // namespace markup
