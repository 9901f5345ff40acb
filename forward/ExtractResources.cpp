// The extraction driver: turns every resource entry of the source image into
// its model, in batches, and hands each model to the output visitor. The
// parser runs it with output; the writer and the verifier without, to obtain
// the models of a source binary.

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

#include "frame/Components.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "image/CResourceParserImpl.h"
#include "markup/CDocumentState.h"
#include "markup/COutputVisitor.h"
#include "model/CResourceCommand.h"
#include "model/ResourceFactory.h"
#include "model/dialogs/CDialogResource.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "model/strings/CStringBlockCommand.h"
#include "model/strings/CStringBlockResource.h"
#include "platform/LookaheadExecutor.h"

namespace image {

namespace {

/// A progress call that fails ends the extraction, as a failing host call.
class ProgressFailure : public std::runtime_error {
 public:
  explicit ProgressFailure(frame::HRESULT hr) : std::runtime_error("Progress failed"), status(hr) {}
  frame::HRESULT status;
};

// How many resources may be made ahead of the one being visited.
constexpr std::size_t kLookahead = 256;
// The number of resources from which worker threads pay off.
constexpr std::size_t kParallelFrom = 256;

// The kinds whose events a worker writes down ahead of the visit.
bool IsRenderedAhead(model::ResourceKind kind) {
  return kind == model::ResourceKind::StringTable || kind == model::ResourceKind::Dialog;
}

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

void CResourceParserImpl::ExecuteCommand(std::span<const std::uint8_t> data, model::CResource& entry) const {
  if (deferStringEntries_ && entry.Kind() == model::ResourceKind::StringTable)
    model::CStringBlockCommand::ExecuteDeferred(data, entry);
  else
    model::CreateCommand(entry.Kind())->Execute(data, entry);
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

    // The models are made ahead of the visits on worker threads: each
    // resource's data is found here first, as GetResourceBuffer finds it, and
    // a resource whose data cannot be had is left to the loop below, which
    // reports it in its turn. A kept trace reads in order only when the
    // resources are made one by one.
    std::vector<std::size_t> toExecute;
    std::vector<std::size_t> jobOf(resources_.size(), static_cast<std::size_t>(-1));
    std::vector<std::optional<std::span<const std::uint8_t>>> found(resources_.size());
    for (std::size_t i = 0; i < resources_.size(); ++i) {
      if (resources_[i]->Kind() == model::ResourceKind::DialogInit) continue;
      jobOf[i] = toExecute.size();
      toExecute.push_back(i);
      found[i] = FindData(*resources_[i]);
    }
    // A few resources are made sooner than threads are started. Without
    // output (the writer's and the verifier's source models) every model is
    // kept until the caller is done with it, made on the workers all the
    // same: a merge of a DLL of a few hundred dialogs waited 11–18 ms for
    // its source models made one by one, 5 ms for them made side by side,
    // and the workers' own heaps added 2 MB to the 4,096-block binary's.
    const bool parallel = !frame::TraceEnabled() && toExecute.size() >= kParallelFrom;
    const std::size_t workers = parallel ? platform::LookaheadExecutor::DefaultWorkers() : 0;
    // A string block that is let go once shown is shown from its events,
    // made by the worker that made it: the caller's thread then reads one
    // buffer per block, not pieces made on other cores, and the pieces are
    // let go where they were made.
    const bool renderAhead = workers > 0 && releaseAfterOutput_;
    std::vector<markup::CRenderedEvents> rendered(renderAhead ? toExecute.size() : 0);
    platform::LookaheadExecutor executor(toExecute.size(), kLookahead, workers, [&](std::size_t k) {
      model::CResource& resource = *resources_[toExecute[k]];
      if (!found[toExecute[k]]) return;
      if (renderAhead && !deferStringEntries_ && resource.Kind() == model::ResourceKind::StringTable) {
        // Its events straight from its data: the block is let go once
        // shown, and its entries would only be read once, to make them.
        rendered[k] = markup::COutputVisitor::RenderStringBlock(*found[toExecute[k]],
                                                                static_cast<model::CStringBlockResource&>(resource));
        return;
      }
      ExecuteCommand(*found[toExecute[k]], resource);
      if (!renderAhead) return;
      if (resource.Kind() == model::ResourceKind::StringTable) {
        auto& block = static_cast<model::CStringBlockResource&>(resource);
        rendered[k] = markup::COutputVisitor::RenderStringBlock(block);
        std::vector<model::CStringBlockResource::Entry>().swap(block.entries);
      } else if (resource.Kind() == model::ResourceKind::Dialog) {
        // Its pieces are shown once; the events are all the visit needs.
        auto& dialog = static_cast<model::CDialogResource&>(resource);
        rendered[k] = markup::COutputVisitor::RenderDialog(dialog);
        std::vector<model::CDialogItem>().swap(dialog.items);
      }
    });

    const std::size_t batchSize = static_cast<std::size_t>(std::max(batchSize_, 1));
    std::size_t executed = 0;
    std::vector<model::CResource*> batch;
    for (std::size_t next = 0; next < resources_.size();) {
      batch.clear();
      while (batch.size() < batchSize && next < resources_.size()) {
        const std::size_t index = next++;
        model::CResource& entry = *resources_[index];
        if (entry.Kind() != model::ResourceKind::DialogInit) {
          if (!found[index]) {
            if (GetResourceBuffer(entry) != 0) return frame::E_ACCESSDENIED;
            ExecuteCommand(data_, entry);
          }
          executor.Wait(executed++);
          frame::TraceF("Extracting resource %d .....\n", static_cast<int>(entry.Kind()));
          CountAsDone();
        }
        batch.push_back(&entry);
      }
      for (std::size_t i = next - batch.size(); i < next; ++i) {
        std::unique_ptr<model::CResource>& entry = resources_[i];
        frame::TraceF("Displaying resource %d .....\n", static_cast<int>(entry->Kind()));
        if (!display) continue;
        const std::size_t job = jobOf[i];
        // A block whose data the workers could not find was made above, on
        // this thread, and has no rendered events.
        if (renderAhead && found[i] && IsRenderedAhead(entry->Kind())) visitor.UseRendered(&rendered[job]);
        entry->Accept(visitor);
        visitor.UseRendered(nullptr);
        if (job < rendered.size()) markup::CRenderedEvents().Swap(rendered[job]);
        if (releaseAfterOutput_) {
          std::shared_ptr<model::CResource> done(std::move(entry));
          entry = model::WithIdentityOnly(*done);
          executor.DiscardWhereMade(jobOf[i], [done = std::move(done)]() mutable { done.reset(); });
        }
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
