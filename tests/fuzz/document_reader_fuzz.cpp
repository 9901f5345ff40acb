// Fuzz target for the bilingual document reader: any bytes must give a
// document or a CDocumentError, never a crash, a hang or an unbounded
// allocation. Built as fuzz_document_reader (docs/fuzzing.md).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/document/CDocumentError.h"
#include "host/document/DocumentReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    host::ReadDocument(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.vqd");
  } catch (const host::CDocumentError&) {
  }
  return 0;
}
