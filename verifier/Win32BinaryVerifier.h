// The verification plug-in of the host's bilingual editor: it rebuilds the
// source side of a translated document from the source binary (the tags
// forward conversion emits) and the target side from the document the
// editor holds, runs the tag, text, hotkey, shortcut, inline tag and
// combo-box checks over them and sends every finding to the editor's report
// sink, placed on the offending element. It changes nothing in the document.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>
#include <string>

#include "frame/ComObject.h"
#include "frame/EditorInterfaces.h"
#include "frame/FilterInterfaces.h"
#include "labels/CLabelPiece.h"

namespace image {
class CResourceParserImpl;
}

namespace verifier {

class Win32BinaryVerifier
    : public frame::ComObject<frame::ITessalyPlugIn, frame::IVerificationPlugIn, frame::IWin32BinaryVerifier,
                              frame::ISupportErrorInfo> {
 public:
  using Position = std::array<std::int32_t, 4>;

  ~Win32BinaryVerifier() override;

  frame::HRESULT Attach(frame::IUnknown*, frame::IUnknown*, frame::VARIANT_BOOL* attached) override;
  frame::HRESULT Detach(frame::IUnknown*) override { return frame::S_OK; }

  /// True for a document made from a ".exe", ".dll", ".ocx" or ".lng" file
  /// (in any case); otherwise `applicable` is left as the caller set it.
  frame::HRESULT IsApplicable(frame::IUnknown* document, frame::VARIANT_BOOL* applicable) override;
  frame::HRESULT Verify(frame::IUnknown* document, frame::IUnknown* reportSink) override;

  frame::HRESULT InterfaceSupportsErrorInfo(const frame::IID& iid) override;

  /// Opens the saved copy through the editor's document application and
  /// turns its tag and text elements into pieces, in document order; the
  /// same walk notes where each piece stands (a segment's source or
  /// target, or the markup around them). The source text of translated
  /// segments is left out when the source binary gives the source side.
  /// Raises frame::Win32FilterException with the editor's reason when the
  /// document cannot be opened.
  virtual void LoadDocumentPieces(markup::LabelPieceList& pieces);

 private:
  bool Applicable(frame::IEditorDocument& document) const;
  void Run(frame::IEditorDocument& document, frame::IReportSink& sink);
  void SplitSides();
  void SourceFromBinary();
  /// The checks in their order; true when any of them failed.
  bool RunChecks(frame::IReportSink& sink);
  void RemoveRepeatedFindings(frame::IReportSink& sink) const;
  void Clear();

  frame::ComPtr<frame::IDocumentApplication> application_;
  frame::ComPtr<frame::IEditorDocument> document_;
  std::u16string copyName_;
  std::u16string sourceBinaryPath_;
  // The source binary is there to give the source side.
  bool sourceFromBinary_ = false;
  // The source binary's models, whose pieces the source side refers to.
  std::unique_ptr<image::CResourceParserImpl> sourceModels_;
  markup::LabelPieceList source_;
  markup::LabelPieceList target_;
  markup::LabelPieceList pieces_;  // every piece of the document
  // Where each piece of pieces_ stands, one entry per piece.
  enum class Side : std::uint8_t {
    kMarkup,
    kSource,
    kUntranslatedSource,       // of a segment not translated yet: it stands for its translation too
    kSourceOfEmptyTranslation, // the first of a segment translated to nothing
    kTarget,
  };
  std::vector<Side> sides_;
};

/// The class factory's creator of the component.
frame::HRESULT CreateWin32BinaryVerifier(const frame::IID& iid, void** object);

}  // namespace verifier
