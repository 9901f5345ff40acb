// The extraction driver: turns every resource entry of a source image into
// its model, in batches, and hands each model to the output visitor. The
// parser runs it with output; the writer and the verifier without, to obtain
// the models of a source binary.
#pragma once

#include "frame/ComTypes.h"
#include "image/CResourceParserImpl.h"

namespace forward {

/// Builds every model of `reader`'s list from its data and, when `display`
/// is true, sends the markup document to the reader's event sink. 0, or
/// 0x80070005 when a resource cannot be read; a resource that cannot be
/// parsed raises CParserException (the list is emptied, the batch size set
/// to 1).
frame::HRESULT ExtractResources(image::CResourceParserImpl& reader, bool display);

}  // namespace forward
