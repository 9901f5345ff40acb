// The output visitor turns resource models into the markup document: it
// opens and closes the resources element and the four groups as the kinds
// change, and sends each model's label pieces as tag and text events on the
// host's event sink, with the document's layout white space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/ComPtr.h"
#include "frame/FilterInterfaces.h"
#include "markup/CDocumentState.h"
#include "labels/CLabelPiece.h"
#include "model/CResourceVisitor.h"

namespace frame {
struct ComponentInfo;
}

namespace markup {

/// Takes the tags of a visit as the pieces themselves, in place of the
/// sink's framework objects, for callers in the module that only compare
/// tags: no event object is filled and no text is sent.
class CTagTap {
 public:
  virtual ~CTagTap() = default;
  /// `tag` is a piece of the visited model and lives as long as the model,
  /// unless `transient` is set: then it lives only for the call (the group
  /// tags are made as they are sent).
  virtual void Tag(const CTagLabelPiece& tag, bool transient) = 0;
};

class COutputVisitor : public model::CResourceVisitor {
 public:
  /// Events go to `sink`; failures of the sink are recorded as the error
  /// information of `component` on its framework interface `iid`.
  COutputVisitor(frame::IEvents* sink, const frame::ComponentInfo& component, const frame::IID& iid);

  // One operation per kind; each returns 0. The content of each kind is
  // written in the file named after the kind's visit.
  int VisitVersionInfo(model::CVersionInfoResource& resource) override;
  int VisitDlgInit(model::CDlgInitResource& resource) override;
  int VisitDialog(model::CDialogResource& resource) override;
  int VisitMenu(model::CMenuResource& resource) override;
  int VisitStringBlock(model::CStringBlockResource& resource) override;

  // The sending operations the visits share.
  frame::HRESULT SendTag(const CTagLabelPiece& tag);
  frame::HRESULT SendText(const std::u16string& text);
  /// A group tag with its layout: a tab before it (but for "resources"),
  /// a line feed after it.
  void SendGroupTag(std::string_view name, bool start);
  /// One text event of `n` tabs (an empty text for 0).
  void SendIndent(int n);
  void SendNewline();
  /// Text pieces as text events, tag pieces as tag events, in order.
  void SendPieces(const LabelPieceList& pieces);

  /// Opens the groups a visit of `group` needs (counts the visit).
  void BeginVisit(Group group, bool hasSomethingToEmit);
  /// Closes the group and the document after the last visit.
  void EndVisit(Group group);

  std::int16_t indentDepth = 0;

  /// Sends every tag to `tap` and nothing to the sink from now on (null
  /// restores the sink).
  void SetTagTap(CTagTap* tap) { tap_ = tap; }

 private:
  frame::HRESULT ReportSinkFailure(frame::HRESULT hr);
  /// Makes an event object with `create` and hands it to the sink with
  /// `deliver`; `what` names the event in the error information.
  template <class Create, class Deliver>
  frame::HRESULT SendEvent(const char* what, Create&& create, Deliver&& deliver);
  frame::ComPtr<frame::IEvents> sink_;
  CTagTap* tap_ = nullptr;
  bool transientTag_ = false;
  const frame::ComponentInfo& component_;
  frame::IID iid_;
};

}  // namespace markup
