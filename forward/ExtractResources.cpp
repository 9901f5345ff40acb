// The extraction driver: dialog init data first, then the other entries in
// batches: each entry of a batch is read and its kind's command run on it,
// then the whole batch is handed to the output visitor. A parser's models
// are let go as soon as they are sent, so that memory is bounded by a batch.
#include "forward/ExtractResources.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "markup/CDocumentState.h"
#include "markup/COutputVisitor.h"
#include "model/CResourceCommand.h"
#include "model/ResourceFactory.h"
#include "model/dlginit/CDlgInitRegistry.h"
#include "model/strings/CStringBlockCommand.h"

namespace forward {

namespace {

// Makes `entry`'s model from its data; a reader that defers string entries
// has its blocks checked now and their entries made when first needed.
void Execute(const image::CResourceParserImpl& reader, std::span<const std::uint8_t> data, model::CResource& entry) {
  if (reader.DefersStringEntries() && entry.Kind() == model::ResourceKind::StringTable)
    model::CStringBlockCommand::ExecuteDeferred(data, entry);
  else
    model::CreateCommand(entry.Kind())->Execute(data, entry);
}

}  // namespace

frame::HRESULT ExtractResources(image::CResourceParserImpl& reader, bool display) {
  frame::Trace("Forward conversion started.....\n");
  image::CResourceParserImpl::ResourceList& resources = reader.Resources();
  reader.StartProgress();
  if (resources.empty()) return frame::S_OK;

  resources.front()->firstOverall = 1;
  resources.back()->lastOverall = 1;
  // The registry is process-wide: nothing of an earlier binary may remain.
  model::CDlgInitRegistry::Instance().Clear();

  try {
    // Dialog init data first, from the last entry to the first, so that a
    // dialog finds its combo-box items however the two are ordered.
    std::int32_t dialogInits = 0;
    for (auto it = resources.rbegin(); it != resources.rend(); ++it) {
      model::CResource& entry = **it;
      if (entry.Kind() != model::ResourceKind::DialogInit) continue;
      ++dialogInits;
      frame::TraceF("Extracting DlgInit resource %d .....\n", dialogInits);
      if (reader.GetResourceBuffer(entry) != 0) return frame::E_ACCESSDENIED;
      Execute(reader, reader.ResourceData(), entry);
      reader.CountAsDone();
    }

    markup::CDocumentState::Instance().Reset(static_cast<std::int32_t>(resources.size()) - dialogInits);
    markup::COutputVisitor visitor(reader.EventSink(), reader.Component(), reader.ComponentIid());

    const std::size_t batchSize = static_cast<std::size_t>(std::max(reader.BatchSize(), 1));
    for (std::size_t first = 0; first < resources.size();) {
      // A dialog init entry joins the batch without further work.
      std::size_t end = first;
      for (; end < resources.size() && end - first < batchSize; ++end) {
        model::CResource& entry = *resources[end];
        if (entry.Kind() == model::ResourceKind::DialogInit) continue;
        if (reader.GetResourceBuffer(entry) != 0) return frame::E_ACCESSDENIED;
        Execute(reader, reader.ResourceData(), entry);
        frame::TraceF("Extracting resource %d .....\n", static_cast<int>(entry.Kind()));
        reader.CountAsDone();
      }
      for (std::size_t i = first; i < end; ++i) {
        frame::TraceF("Displaying resource %d .....\n", static_cast<int>(resources[i]->Kind()));
        if (!display) continue;
        resources[i]->Accept(visitor);
        if (reader.ReleasesAfterOutput()) resources[i] = model::WithIdentityOnly(*resources[i]);
      }
      first = end;
    }
  } catch (const frame::CParserException& e) {
    // The models are not usable any more; the caller reports the message.
    reader.SetBatchSize(1);
    resources.clear();
    throw frame::CParserException(e.Message());
  }

  frame::Trace("Extraction has been completed.\n");
  reader.ReleaseImage();
  frame::Trace("\n\n##########   Forward conversion finished     #######\n\n");
  return frame::S_OK;
}

}  // namespace forward
