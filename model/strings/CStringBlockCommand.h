// Reads one string table block (resource type 6) into its model, splitting
// every non-empty string with the string table grammar into label pieces.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "labels/CRenderedEvents.h"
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

  /// Checks and reads `data` as Execute does, with the same failure, and
  /// writes down the events the entries are shown by, each between the
  /// texts `before` and `after`, instead of making the entries: for a block
  /// that is shown once and let go. Returns whether there was any entry.
  static bool Render(std::span<const std::uint8_t> data, CResource& resource, markup::CRenderedEvents& events,
                     std::u16string_view before, std::u16string_view after);

  /// The entry of string `id` with text `text`: its start tag, the pieces of
  /// the split text and its end tag; nothing for an empty string.
  static std::optional<CStringBlockResource::Entry> MakeEntry(const std::u16string& text, std::int32_t id);
};

}  // namespace model
