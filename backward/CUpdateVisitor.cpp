#include "backward/CUpdateVisitor.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frame/Exceptions.h"
#include "labels/LabelEscapes.h"
#include "labels/TagTests.h"
#include "model/CConversionState.h"
#include "platform/CodePages.h"

namespace backward {

namespace {

constexpr const char* kClassName = "CUpdateVisitor";
constexpr const char* kOperation = "VerifyTranslatedTextLen";
constexpr const char* kPopupPlaceholder = "Click here to view pop-up Menu";

// The overloads cut a result that exceeds their buffer instead of failing: here at 2047 characters
// plus the terminating null, with three arguments at 4095.
std::string Format(const char* format, const std::string& a) {
  char buffer[2048];
  std::snprintf(buffer, sizeof buffer, format, a.c_str());
  return buffer;
}

std::string Format(const char* format, const std::string& a, const std::string& b) {
  char buffer[2048];
  std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str());
  return buffer;
}

std::string Format(const char* format, const std::string& a, const std::string& b, const std::string& c) {
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str(), c.c_str());
  return buffer;
}

}  // namespace

int CUpdateVisitor::VisitDlgInit(model::CDlgInitResource&) {
  return 0;
}

void CUpdateVisitor::ResetContext() {
  resourceTagName.clear();
  resourceId.clear();
  controlTagName.clear();
  controlId.clear();
  separatorFlag = false;
}

std::u16string CUpdateVisitor::JoinLabelPieces(const markup::LabelPieceList& pieces, bool stringMode) {
  std::u16string result;
  bool firstStartTag = true;
  bool shortcutMode = false;
  separatorFlag = false;
  for (const markup::LabelPiecePtr& piece : pieces) {
    if (const markup::CTextLabelPiece* text = markup::AsText(piece)) {
      // A text is what the string holds: its doubled "%" and "&" are
      // inline tags of their own.
      result += text->text;
      continue;
    }
    const markup::CTagLabelPiece* tag = markup::AsTag(piece);
    if (!tag) continue;
    if (tag->tagText.find(u"separator") != std::u16string::npos) separatorFlag = true;
    if (tag->IsStart() && !tag->IsEnd()) {
      if (firstStartTag) {
        firstStartTag = false;
        controlTagName = markup::GetTagName(*tag);
        controlId = markup::GetIdAttribute(*tag);
      }
      if (tag->tagText.find(u"shortcut") != std::u16string::npos) shortcutMode = true;
    }
    if (tag->IsInline()) {
      std::u16string inlineText = tag->tagText.empty() ? tag->name : tag->tagText;
      if (shortcutMode) {
        std::u16string escaped;
        for (char16_t c : inlineText) {
          switch (c) {
            case u'\r': escaped += u"\\r"; break;
            case u'\n': escaped += u"\\n"; break;
            case u'\b': escaped += u"\\b"; break;
            case u'\f': escaped += u"\\f"; break;
            case u'&': escaped += u"&&"; break;
            default: escaped += c;
          }
        }
        inlineText = std::move(escaped);
      }
      if (stringMode) inlineText = markup::UnescapeControlChars(inlineText);
      result += inlineText;
    } else if (tag->IsStart() && tag->tagText == u"<shortcut>") {
      result += u'\t';
    }
  }
  return result;
}

int CUpdateVisitor::VerifyTranslatedTextLen(std::u16string& text, std::size_t maximum, bool emptyIsAlert, bool popup) {
  model::CConversionState& state = model::CConversionState::Instance();
  const bool empty = text.empty() || text == u"\t";
  if (empty && !separatorFlag) {
    const std::string kind = resourceTagName;
    const std::string resourcePart =
        resourceTagName.find("menu") != std::string::npos ? Format(" id = %s", resourceId) : std::string();
    std::string control = Format("control '%s'", controlTagName);
    if (!controlId.empty()) control += Format(" id = '%s'", controlId);
    const std::string controlPart = Format("%s).", control);
    if (!emptyIsAlert) {
      const std::string message =
          Format("Error: There is no text between the opening and the closing tag (%s resource %s\n%s\n", kind,
                 resourcePart, controlPart);
      state.AddMessage(message);
      throw frame::CVerificationException(message + model::kVerificationHint, kClassName, kOperation);
    }
    if (!state.IsWriteMode() && popup) text += platform::CodePages::FromAnsi(kPopupPlaceholder);
    state.AddMessage(Format("Alert: There is no text between the opening and the closing tag (%s resource %s\n%s\n",
                            kind, resourcePart, controlPart));
  }
  if (text.size() > maximum) {
    const std::string controlPart = controlId.empty()
                                        ? Format(" ,control name = '%s'", controlTagName)
                                        : Format(" ,control name = '%s' & id = %s", controlTagName, controlId);
    const std::string resourcePart =
        resourceId.empty() ? Format("%s resource", resourceTagName) : Format("%s id = %s", resourceTagName, resourceId);
    char message[4096];
    std::snprintf(message, sizeof message,
                  "Length of translated text is longer than the allowed %d characters (%s%s).\n",
                  static_cast<int>(maximum), resourcePart.c_str(), controlPart.c_str());
    if (!state.IsWriteMode()) {
      text.resize(maximum);
    } else {
      throw frame::CVerificationException(std::string("Error: ") + message + model::kVerificationHint, kClassName,
                                          kOperation);
    }
  }
  return 0;
}

// Reads the first quoted value, whichever attribute it belongs to: id="101" gives 101, "12ab"
// gives 12 and "5000000000" gives 2147483647. A missing quote or a value without leading digits
// gives 0.
std::int32_t CUpdateVisitor::QuotedNumber(const std::u16string& tagText) {
  const std::size_t first = tagText.find(u'"');
  if (first == std::u16string::npos) return 0;
  const std::size_t second = tagText.find(u'"', first + 1);
  if (second == std::u16string::npos) return 0;
  std::string digits;
  for (std::size_t i = first + 1; i < second; ++i) digits += static_cast<char>(tagText[i] & 0xFF);
  // Leading digits as the C run-time reads them; a number beyond the range
  // of int is clamped instead of being undefined.
  const long long value = std::strtoll(digits.c_str(), nullptr, 10);
  return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::int32_t CUpdateVisitor::FirstResourceIdOfPieces(const markup::LabelPieceList& pieces) {
  for (const markup::LabelPiecePtr& piece : pieces) {
    const markup::CTagLabelPiece* tag = markup::AsTag(piece);
    if (!tag || tag->IsInline()) continue;
    resourceTagName = markup::GetTagName(*tag);
    resourceId = markup::GetIdAttribute(*tag);
    return QuotedNumber(tag->tagText);
  }
  return 0;
}

// The target's result is passed on unchanged, so the caller has to check it for a refused write.
int CUpdateVisitor::WriteResource(std::uint16_t type, const std::string& name, const model::CResourceBuffer& buffer,
                                  std::uint16_t language) {
  return target_.WriteResource(type, name, buffer.Data(), language);
}

}  // namespace backward
