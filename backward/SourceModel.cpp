#include "backward/SourceModel.h"

#include "forward/ExtractResources.h"
#include "frame/Exceptions.h"

namespace backward {

void OpenSource(image::CResourceParserImpl& reader, CResourceWriter& writer, const std::u16string& source) {
  if (frame::Failed(reader.InitialiseParserSettings(source)))
    throw frame::Win32FilterException("cannot open the source");
  writer.sourcePath = source;
}

frame::HRESULT BuildSourceModel(image::CResourceParserImpl& reader, std::int32_t batchSize) {
  reader.SetBatchSize(batchSize);
  // The writers take the strings from the markup; the model needs their
  // entries only when a block is rebuilt.
  reader.SetDeferStringEntries(true);
  reader.EnumerateResources();
  return forward::ExtractResources(reader, false);
}

std::string UnreadableSourceMessage(const image::CResourceParserImpl& reader) {
  return "Error: The source binary cannot be converted: " + reader.LoadFailure() + ".";
}

}  // namespace backward
