#include "markup/COutputVisitor.h"

#include <utility>

#include "frame/Components.h"
#include "frame/ErrorReporting.h"
#include "host/FrameworkObjectFactory.h"
#include "labels/TagTests.h"
#include "platform/CodePages.h"

namespace markup {

namespace {

constexpr std::string_view kGroupNames[] = {"menus", "dialogs", "stringtable", "versioninfo"};

}  // namespace

COutputVisitor::COutputVisitor(frame::IEvents* sink, const frame::ComponentInfo& component, const frame::IID& iid)
    : sink_(sink), component_(component), iid_(iid) {}

int COutputVisitor::VisitDlgInit(model::CDlgInitResource&) {
  return 0;
}

frame::HRESULT COutputVisitor::ReportSinkFailure(frame::HRESULT hr) {
  frame::ReportError(component_, frame::ComErrorText(hr), iid_, hr);
  return hr;
}

frame::HRESULT COutputVisitor::SendTag(const CTagLabelPiece& piece) {
  if (tap_) {
    tap_->Tag(piece, transientTag_);
    return frame::S_OK;
  }
  return SendTagEvent(piece.tagText, piece.name, piece.IsStart(), piece.IsEnd(), piece.IsInline());
}

frame::HRESULT COutputVisitor::SendTagEvent(std::u16string_view text, std::u16string_view name, bool isStart,
                                            bool isEnd, bool isInline) {
  try {
    host::LendTag(tagObject_, text, name, isStart, isEnd, isInline);
    if (!tagObject_) return frame::E_FAIL;
    if (!sink_) return frame::S_OK;
    const frame::HRESULT hr = sink_->Tag(tagObject_.Get());
    host::EndLoan(tagObject_);
    if (frame::Failed(hr)) ReportSinkFailure(hr);
    return frame::S_OK;
  } catch (const std::exception& e) {
    host::EndLoan(tagObject_);
    frame::ReportError(component_, std::string_view(std::string("Failed to send a tag event: ") + e.what()), iid_,
                       frame::E_FAIL);
    return frame::E_FAIL;
  }
}

void COutputVisitor::SendRendered(const CRenderedEvents& rendered) {
  // A tap takes the model's own tag pieces; rendered events go to the sink.
  if (tap_) return;
  rendered.ForEach([this](const CRenderedEvents::Event& event) {
    if (event.isTag)
      SendTagEvent(event.text, event.name, event.isStart, event.isEnd, event.isInline);
    else
      SendTextEvent(event.text);
  });
}

bool COutputVisitor::VisitRendered(Group group) {
  const CRenderedEvents* rendered = std::exchange(rendered_, nullptr);
  if (!rendered || tap_) return false;
  BeginVisit(group, rendered->hasContent);
  SendRendered(*rendered);
  EndVisit(group);
  return true;
}

frame::HRESULT COutputVisitor::SendText(std::u16string_view text) {
  if (tap_) return frame::S_OK;
  return SendTextEvent(text);
}

frame::HRESULT COutputVisitor::SendTextEvent(std::u16string_view text) {
  try {
    host::LendText(textObject_, text);
    if (!textObject_) return frame::E_FAIL;
    if (!sink_) return frame::S_OK;
    const frame::HRESULT hr = sink_->Text(textObject_.Get());
    host::EndLoan(textObject_);
    if (frame::Failed(hr)) ReportSinkFailure(hr);
    return frame::S_OK;
  } catch (const std::exception& e) {
    host::EndLoan(textObject_);
    frame::ReportError(component_, std::string_view(std::string("Failed to send a text event: ") + e.what()), iid_,
                       frame::E_FAIL);
    return frame::E_FAIL;
  }
}

void COutputVisitor::SendGroupTag(std::string_view name, bool start) {
  if (name.find("resources") == std::string_view::npos) SendIndent(1);
  const std::string text = (start ? "<" : "</") + std::string(name) + ">";
  transientTag_ = true;
  SendTag(start ? *MakeStartTag(text, name) : *MakeEndTag(text, name));
  transientTag_ = false;
  SendNewline();
}

void COutputVisitor::SendIndent(int n) {
  // The usual depths are views of one run of tabs; a depth below zero is no
  // tab at all.
  static constexpr std::u16string_view kTabs = u"\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (count <= kTabs.size())
    SendText(kTabs.substr(0, count));
  else
    SendText(std::u16string(count, u'\t'));
}

void COutputVisitor::SendNewline() {
  SendText(u"\n");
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
