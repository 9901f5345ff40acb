// Version information, model to binary: every field's translated pieces are
// joined into its value, checked, and patched into the layout read from the
// source; CVersionInfoWriter lays the resource out again.
#include <cstdio>
#include <cstdlib>

#include "backward/CUpdateVisitor.h"
#include "frame/Exceptions.h"
#include "frame/Trace.h"
#include "labels/TagTests.h"
#include "model/CConversionState.h"
#include "model/versioninfo/CVersionInfoResource.h"
#include "model/versioninfo/CVersionInfoWriter.h"

namespace backward {

namespace {

constexpr const char* kResourceTagName = "versioninfo";
constexpr std::size_t kMaxValueLength = 300;
constexpr const char* kTooLongMessage =
    "Error: The translated version information does not fit a version information resource (versioninfo id = %s).\n";

// The text of one value. The line-break pieces are the reverse of the usual
// escapes ("\n" stands for a carriage return, "\r" for a line feed), as they
// were made from the source characters.
std::u16string JoinValue(const markup::LabelPieceList& pieces, std::string& controlTagName) {
  std::u16string text;
  for (const markup::LabelPiecePtr& piece : pieces) {
    if (const markup::CTextLabelPiece* run = markup::AsText(piece)) {
      text += run->text;
      continue;
    }
    const markup::CTagLabelPiece* tag = markup::AsTag(piece);
    if (!tag) continue;
    if (tag->IsStart() && !tag->IsInline()) controlTagName = markup::GetTagName(*tag);
    if (!tag->IsInline()) continue;
    if (tag->tagText == model::kVersionCarriageReturnPiece)
      text += u'\r';
    else if (tag->tagText == model::kVersionLineFeedPiece)
      text += u'\n';
    else
      text += tag->tagText.empty() ? tag->name : tag->tagText;
  }
  return text;
}

}  // namespace

int CUpdateVisitor::VisitVersionInfo(model::CVersionInfoResource& resource) {
  ResetContext();
  frame::Trace("\nReady to construct VersionInfo buffer............\n");
  resourceTagName = kResourceTagName;
  const long number = std::strtol(resource.identifierText.c_str(), nullptr, 10);
  frame::TraceF("Constructing versioninfo buffer id = %ld............\n", number);

  resource.translatedValues.clear();
  for (const model::VersionField& field : resource.fields) {
    std::u16string value = JoinValue(field.pieces, controlTagName);
    VerifyTranslatedTextLen(value, kMaxValueLength, false, false);
    if (model::CVersionInfoResource::IsFieldKey(controlTagName))
      resource.translatedValues[std::u16string(controlTagName.begin(), controlTagName.end())] = value;
  }

  model::CResourceBuffer buffer;
  try {
    model::CVersionInfoWriter(resource.image, resource.translatedValues).Write(buffer);
  } catch (const model::VersionTooLongError& error) {
    frame::TraceF("Version information %s: %s\n", resource.identifierText.c_str(), error.what());
    char message[512];
    std::snprintf(message, sizeof message, kTooLongMessage, resource.identifierText.c_str());
    model::CConversionState::Instance().AddMessage(std::string(message));
    throw frame::CVerificationException(std::string(message) + model::kVerificationHint, "CUpdateVisitor",
                                        "VisitVersionInfo");
  }

  frame::TraceF("Constructed versioninfo buffer id = %ld.\n", number);
  frame::TraceF("Deleting source versioninfo id = %ld..........\n", number);
  frame::TraceF("Updating translated versioninfo id = %ld..........\n", number);
  return WriteResource(static_cast<std::uint16_t>(model::ResourceKind::VersionInfo), resource.identifierText, buffer,
                       resource.targetLanguage);
}

}  // namespace backward
