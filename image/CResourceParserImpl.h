// The source image reader: opens a Windows binary as a data image, lists its
// resources of the five translatable kinds as resource models and hands out
// the raw data of one resource at a time. It is the only place where the
// source binary is read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frame/ComPtr.h"
#include "frame/ComTypes.h"
#include "frame/FilterInterfaces.h"
#include "model/CResource.h"
#include "platform/PeImage.h"

namespace frame {
struct ComponentInfo;
}

namespace image {

class CResourceParserImpl {
 public:
  using ResourceList = std::vector<std::unique_ptr<model::CResource>>;

  CResourceParserImpl();
  ~CResourceParserImpl();
  CResourceParserImpl(const CResourceParserImpl&) = delete;
  CResourceParserImpl& operator=(const CResourceParserImpl&) = delete;

  /// Opens `path` for forward conversion: 0, or 0x80070005 when the image
  /// cannot be opened (the reason goes to the event log).
  frame::HRESULT InitialiseParser(const std::u16string& path);
  /// Opens the source binary of a translated document; raises IOException
  /// when the file does not exist.
  frame::HRESULT InitialiseParserSettings(const std::u16string& path);
  /// Raises IOException when the source path does not name an existing file.
  void IsFileExist() const;
  /// Fills the resource list in the order of the resource directory.
  void EnumerateResources();
  /// Looks `entry` up and makes its data the current data: 0, or 1 on
  /// failure, which LoadFailure() then describes.
  int GetResourceBuffer(const model::CResource& entry);
  /// Which resource the last failing GetResourceBuffer could not load, and
  /// why; empty when none failed.
  const std::string& LoadFailure() const { return loadFailure_; }
  /// The size of `entry`'s data; raises Win32FilterException when it cannot be found.
  std::uint32_t GetSizeofResource(const model::CResource& entry);
  /// Releases the image; every data span handed out becomes invalid.
  void ReleaseImage();

  /// Where the markup goes, and whose error information records a failing
  /// event (the component and its framework interface).
  void SetEventSink(frame::IEvents* sink, const frame::ComponentInfo& component, const frame::IID& iid);
  frame::IEvents* EventSink() const { return sink_.Get(); }
  /// The component whose error information records a failing event (an
  /// empty one when no sink was set).
  const frame::ComponentInfo& Component() const;
  const frame::IID& ComponentIid() const { return componentIid_; }
  /// The context that receives progress; only held when the list is not empty.
  void HoldContext(frame::IContext* context);
  void ReleaseContext();
  /// Reports `percent` to the held context (S_OK when none is held).
  frame::HRESULT ReportProgress(std::int32_t percent);
  bool ProgressEnabled() const { return progressEnabled_; }
  /// Starts counting the entries of the list as done: none yet.
  void StartProgress();
  /// Counts one more entry as done and, when progress is enabled, reports
  /// the percentage done; a failing report raises an error.
  void CountAsDone();
  /// When set, a model's content is let go as soon as its markup is sent
  /// (its identity stays in the list), so that memory is bounded by a batch
  /// and not by the binary. Only a caller that needs no models afterwards
  /// sets it: the parser.
  void SetReleaseAfterOutput(bool release) { releaseAfterOutput_ = release; }
  bool ReleasesAfterOutput() const { return releaseAfterOutput_; }
  /// When set, string table blocks are checked as they are read and keep
  /// their data, making their entries when first needed (see
  /// model::CStringBlockResource::DeferEntries). Only the writer sets it.
  void SetDeferStringEntries(bool defer) { deferStringEntries_ = defer; }
  bool DefersStringEntries() const { return deferStringEntries_; }
  /// When set, only the resources under `language` and under the neutral
  /// language (0) are listed: a binary that carries several translations
  /// is converted one language at a time. Unset, every language is listed.
  void SetLanguageFilter(std::optional<std::uint16_t> language) { languageFilter_ = language; }
  /// Resources extracted before their output; values below 1 count as 1.
  void SetBatchSize(std::int32_t size) { batchSize_ = size; }
  std::int32_t BatchSize() const { return batchSize_; }

  const std::u16string& SourcePath() const { return sourcePath_; }
  /// The source path in the thread's ANSI code page, as the file services take it.
  std::string NarrowSourcePath() const;
  bool IsOpen() const { return image_ != nullptr; }
  ResourceList& Resources() { return resources_; }
  const ResourceList& Resources() const { return resources_; }
  /// The data of the resource last looked up by GetResourceBuffer.
  std::span<const std::uint8_t> ResourceData() const { return data_; }

 private:
  frame::HRESULT OpenImage();
  std::optional<platform::ResourceHandle> FindEntry(const model::CResource& entry) const;
  void AddEntry(const platform::ResourceId& type, const platform::ResourceId& name, std::uint16_t language);
  void ReadMenuHeader(model::CResource& entry);
  /// The directory's record of `entry` when the entry's data is not in the
  /// file, or nullptr.
  const platform::UnloadableResource* FindUnloadable(const model::CResource& entry) const;

  std::u16string sourcePath_;
  frame::ComPtr<frame::IEvents> sink_;
  const frame::ComponentInfo* component_ = nullptr;
  frame::IID componentIid_{};
  frame::ComPtr<frame::IContext> context_;
  std::int32_t batchSize_ = 1;
  double progressTotal_ = 0;
  double progressDone_ = 0;
  bool progressEnabled_ = false;
  bool releaseAfterOutput_ = false;
  bool deferStringEntries_ = false;
  std::optional<std::uint16_t> languageFilter_;
  std::unique_ptr<platform::PeImage> image_;
  std::uint16_t lastKind_ = 0;
  ResourceList resources_;
  std::optional<platform::ResourceHandle> handle_;
  std::span<const std::uint8_t> data_;
  std::string loadFailure_;
};

}  // namespace image
