// Reads one string table block (resource type 6) into its model, splitting
// every non-empty string with the string table grammar into label pieces.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/CResourceCommand.h"
#include "model/strings/CStringBlockResource.h"

namespace model {

class CStringBlockCommand final : public CResourceCommand {
 public:
  /// Fills the block's entry list from `data`; a string that runs past the
  /// end raises CParserException with the corrupted-document message.
  void Execute(std::span<const std::uint8_t> data, CResource& resource) override;
  /// Checks `data` as Execute does, with the same failure, and keeps it for
  /// the block to make its entries from when they are first needed.
  static void ExecuteDeferred(std::span<const std::uint8_t> data, CResource& resource);
  /// The entries of `block` read from `data` (which has been checked); with
  /// `tagsOnly`, each with its tag pieces alone, in the same order.
  static std::vector<CStringBlockResource::Entry> ReadEntries(std::span<const std::uint8_t> data,
                                                              const CStringBlockResource& block, bool tagsOnly = false);

  /// The entry of string `id` with text `text`: its start tag, the pieces of
  /// the split text and its end tag; nothing for an empty string.
  static std::optional<CStringBlockResource::Entry> MakeEntry(const std::u16string& text, std::int32_t id);
};

}  // namespace model
