// The source binary of a backward conversion, as the writer and the preview
// writer take it: opened when the document starts, its models built by the
// first Write.
#pragma once

#include <cstdint>
#include <string>

#include "backward/CResourceWriter.h"
#include "image/CResourceParserImpl.h"

namespace backward {

/// Opens `source` as a data image through `reader` and keeps it as the
/// source path of `writer`. Raises frame::IOException when the file does
/// not exist and frame::Win32FilterException when it cannot be opened.
void OpenSource(image::CResourceParserImpl& reader, CResourceWriter& writer, const std::u16string& source);

/// Enumerates the resources of the opened source and builds their models
/// without events, `batchSize` resources at a time: S_OK, or a failure when
/// a resource could not be loaded (`reader.LoadFailure()` names it).
frame::HRESULT BuildSourceModel(image::CResourceParserImpl& reader, std::int32_t batchSize);
/// The failure of a conversion whose source model could not be built,
/// naming the resource `reader` could not load.
std::string UnreadableSourceMessage(const image::CResourceParserImpl& reader);

}  // namespace backward
