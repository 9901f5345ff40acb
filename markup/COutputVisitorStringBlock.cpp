// The markup of a string table block: one line per non-empty string, the
// string's element indented by two tabs inside the stringtable group.
#include "markup/COutputVisitor.h"
#include "model/strings/CStringBlockCommand.h"
#include "model/strings/CStringBlockResource.h"

namespace markup {

namespace {
constexpr std::u16string_view kEntryIndent = u"\t\t";
constexpr std::u16string_view kNewline = u"\n";
}  // namespace

CRenderedEvents COutputVisitor::RenderStringBlock(model::CStringBlockResource& resource) {
  resource.EnsureEntries();
  CRenderedEvents rendered;
  rendered.hasContent = !resource.entries.empty();
  for (const model::CStringBlockResource::Entry& entry : resource.entries) {
    rendered.AddText(kEntryIndent);
    rendered.AddPieces(entry.pieces);
    rendered.AddText(kNewline);
  }
  return rendered;
}

CRenderedEvents COutputVisitor::RenderStringBlock(std::span<const std::uint8_t> data,
                                                  model::CStringBlockResource& resource) {
  CRenderedEvents rendered;
  // The strings' units, and for each of a block's sixteen strings its tags,
  // layout texts and lengths.
  constexpr std::size_t kUnitsAroundAString = 64;
  rendered.Reserve(data.size() / 2 + 16 * kUnitsAroundAString);
  rendered.hasContent = model::CStringBlockCommand::Render(data, resource, rendered, kEntryIndent, kNewline);
  return rendered;
}

int COutputVisitor::VisitStringBlock(model::CStringBlockResource& resource) {
  if (VisitRendered(Group::StringTables)) return 0;
  // A tap takes the tags alone.
  if (tap_)
    resource.EnsureTags();
  else
    resource.EnsureEntries();
  BeginVisit(Group::StringTables, !resource.entries.empty());
  for (const model::CStringBlockResource::Entry& entry : resource.entries) {
    SendIndent(2);
    SendPieces(entry.pieces);
    SendNewline();
  }
  EndVisit(Group::StringTables);
  return 0;
}

}  // namespace markup
