// The extraction driver: turns every resource entry of the source image into
// its model, in batches, and hands each model to the output visitor. The
// parser runs it with output; the writer and the verifier without, to obtain
// the models of a source binary.

#include <algorithm>

#include "frame/Components.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "image/CResourceParserImpl.h"
#include "markup/CDocumentState.h"
#include "markup/COutputVisitor.h"
#include "model/CResourceCommand.h"
#include "model/ResourceFactory.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "model/strings/CStringBlockCommand.h"

namespace image {

namespace {

/// A progress call that fails ends the extraction, as a failing host call.
class ProgressFailure : public std::runtime_error {
 public:
  explicit ProgressFailure(frame::HRESULT hr) : std::runtime_error("Progress failed"), status(hr) {}
  frame::HRESULT status;
};

}  // namespace

void CResourceParserImpl::SetEventSink(frame::IEvents* sink, const frame::ComponentInfo& component,
                                       const frame::IID& iid) {
  sink_ = frame::ComPtr<frame::IEvents>(sink);
  component_ = &component;
  componentIid_ = iid;
}

void CResourceParserImpl::HoldContext(frame::IContext* context) {
  context_ = frame::ComPtr<frame::IContext>(context);
  progressEnabled_ = static_cast<bool>(context_);
}

void CResourceParserImpl::ReleaseContext() {
  context_.Reset();
  progressEnabled_ = false;
}

frame::HRESULT CResourceParserImpl::ReportProgress(std::int32_t percent) {
  return context_ ? context_->Progress(percent) : frame::S_OK;
}

void CResourceParserImpl::CountAsDone() {
  if (!progressEnabled_ || !context_) return;
  progressDone_ += 1;
  const auto percent = static_cast<std::int32_t>(progressDone_ / progressTotal_ * 100);
  if (frame::HRESULT hr = context_->Progress(percent); frame::Failed(hr)) throw ProgressFailure(hr);
}

frame::HRESULT CResourceParserImpl::ExtractResources(bool display) {
  frame::Trace("Forward conversion started.....\n");
  progressTotal_ = static_cast<double>(resources_.size());
  progressDone_ = 0;
  if (resources_.empty()) return frame::S_OK;

  resources_.front()->firstOverall = 1;
  resources_.back()->lastOverall = 1;
  model::CDlgInitRegistry::Instance().Clear();

  try {
    // Dialog init data first, from the last entry to the first, so that a
    // dialog finds its combo-box items however the two are ordered.
    std::int32_t dialogInits = 0;
    for (auto it = resources_.rbegin(); it != resources_.rend(); ++it) {
      model::CResource& entry = **it;
      if (entry.Kind() != model::ResourceKind::DialogInit) continue;
      ++dialogInits;
      frame::TraceF("Extracting DlgInit resource %d .....\n", dialogInits);
      if (GetResourceBuffer(entry) != 0) return frame::E_ACCESSDENIED;
      model::CreateCommand(entry.Kind())->Execute(data_, entry);
      CountAsDone();
    }

    markup::CDocumentState::Instance().Reset(static_cast<std::int32_t>(resources_.size()) - dialogInits);
    static const frame::ComponentInfo kNoComponent{};
    markup::COutputVisitor visitor(sink_.Get(), component_ ? *component_ : kNoComponent, componentIid_);

    const std::size_t batchSize = static_cast<std::size_t>(std::max(batchSize_, 1));
    std::vector<model::CResource*> batch;
    for (std::size_t next = 0; next < resources_.size();) {
      batch.clear();
      while (batch.size() < batchSize && next < resources_.size()) {
        model::CResource& entry = *resources_[next++];
        if (entry.Kind() != model::ResourceKind::DialogInit) {
          if (GetResourceBuffer(entry) != 0) return frame::E_ACCESSDENIED;
          if (deferStringEntries_ && entry.Kind() == model::ResourceKind::StringTable)
            model::CStringBlockCommand::ExecuteDeferred(data_, entry);
          else
            model::CreateCommand(entry.Kind())->Execute(data_, entry);
          frame::TraceF("Extracting resource %d .....\n", static_cast<int>(entry.Kind()));
          CountAsDone();
        }
        batch.push_back(&entry);
      }
      for (std::size_t i = next - batch.size(); i < next; ++i) {
        std::unique_ptr<model::CResource>& entry = resources_[i];
        frame::TraceF("Displaying resource %d .....\n", static_cast<int>(entry->Kind()));
        if (!display) continue;
        entry->Accept(visitor);
        if (releaseAfterOutput_) entry = model::WithIdentityOnly(*entry);
      }
    }
  } catch (const frame::CParserException& e) {
    // The models are not usable any more; the caller reports the message.
    batchSize_ = 1;
    resources_.clear();
    throw frame::CParserException(e.Message());
  }

  frame::Trace("Extraction has been completed.\n");
  ReleaseImage();
  frame::Trace("\n\n##########   Forward conversion finished     #######\n\n");
  return frame::S_OK;
}

}  // namespace image
