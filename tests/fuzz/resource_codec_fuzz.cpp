// Fuzz target for one resource codec: the fuzz input is the binary data of
// one resource of the kind QUORVANE_FUZZ_KIND (4 menu, 5 dialog, 6 string
// table block, 16 version information, 240 dialog init data), handed to the
// kind's command Execute as the extraction driver hands it. Any bytes must
// give a model or a CParserException, never a crash, a hang, another
// exception or an unbounded allocation. The build makes one target per kind
// from this file (tests/fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/Exceptions.h"
#include "model/CResourceCommand.h"
#include "model/ResourceFactory.h"
#include "model/dlginit/CDlgInitRegistry.h"

#ifndef QUORVANE_FUZZ_KIND
#error "QUORVANE_FUZZ_KIND names the resource kind this target reads"
#endif

namespace {

constexpr auto kKind = static_cast<model::ResourceKind>(QUORVANE_FUZZ_KIND);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input starts from an empty registry, as every extraction does; the
  // dialog init tables of earlier inputs would otherwise pile up.
  model::CDlgInitRegistry::Instance().Clear();
  const auto resource = model::CreateResource(kKind);
  const auto command = model::CreateCommand(kKind);
  // English (United States), the identity a numbered resource 1 has.
  resource->language = 0x0409;
  resource->codePage = 1252;
  resource->identifierText = "1";
  resource->lookupName = std::uint16_t{1};
  resource->size = static_cast<std::uint32_t>(size);
  try {
    command->Execute(std::span<const std::uint8_t>(data, size), *resource);
  } catch (const frame::CParserException&) {
  }
  return 0;
}
