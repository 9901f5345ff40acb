#include "forward/Win32BinaryInteractiveParser.h"

#include "frame/ClassFactory.h"

namespace forward {

using frame::HRESULT;

namespace {

// In the order they are tried: the first that occurs in a tag's text names
// it, so "menus" comes before "menu" and "stringtable" before "string".
constexpr std::u16string_view kCanonicalNames[] = {
    u"resources", u"menus",          u"dialogs",     u"stringtable",    u"versioninfo",    u"menu",    u"items",
    u"item",      u"shortcut",       u"separator",   u"dialog",         u"radiobutton",    u"button",  u"groupbox",
    u"label",     u"combobox",       u"checkbox",    u"listbox",        u"edit",           u"caption", u"string",
    u"comments",  u"productversion", u"productname", u"legalcopyright", u"legaltrademarks"};

// An inline piece is cut before each of these (but its first character).
bool IsSplitCharacter(char16_t c) {
  return c == u'\\' || c == u'+' || c == u'%' || c == u'&';
}

// The literal "%" and "&" of a text, written doubled: one tag, not two.
bool IsDoubledLiteral(std::u16string_view text) {
  return text == u"%%" || text == u"&&";
}

// Properties whose value the component keeps; every other gets "No".
constexpr std::u16string_view kKeptProperty = u"SrcColorChangeEnabled";
constexpr const char16_t* kReplacedValue = u"No";

}  // namespace

// The search is case-sensitive and looks anywhere in the text. "menuitem" gives "menu", because
// "menu" stands before "item" in the table, while "Button" matches nothing and comes back whole.
std::u16string Win32BinaryInteractiveParser::CanonicalName(const std::u16string& text) {
  for (std::u16string_view word : kCanonicalNames)
    if (text.find(word) != std::u16string::npos) return std::u16string(word);
  return text;
}

HRESULT Win32BinaryInteractiveParser::Initialize(std::int32_t, std::int32_t, std::int32_t, frame::IContext* context,
                                                 frame::IEvents* next, frame::IEvents** ownSink) {
  // Checked before any member changes, so a refused call leaves the object as it was.
  if (!ownSink) return frame::E_POINTER;
  context_ = frame::ComPtr<frame::IContext>(context);
  next_ = frame::ComPtr<frame::IEvents>(next);
  *ownSink = static_cast<frame::IEvents*>(this);
  // The caller receives a counted reference through ownSink and has to release it.
  AddRef();
  return frame::S_OK;
}

HRESULT Win32BinaryInteractiveParser::Write(std::int32_t value) {
  if (context_) context_->PassOn(value);  // its answer is the host's business
  return frame::S_OK;
}

HRESULT Win32BinaryInteractiveParser::Property(frame::IProperty* property) {
  if (!property) return frame::E_POINTER;
  std::u16string name, value;
  if (HRESULT hr = property->get_Name(&name); frame::Failed(hr)) return hr;
  if (HRESULT hr = property->get_Value(&value); frame::Failed(hr)) return hr;
  // rfind with position 0 tests for a prefix, so a longer name that begins with kKeptProperty
  // keeps its value too.
  if (name.rfind(kKeptProperty, 0) != 0) property->put_Value(kReplacedValue);
  if (next_) next_->Property(property);
  return frame::S_OK;
}

HRESULT Win32BinaryInteractiveParser::StartOfInput(frame::IDocumentInformation* information) {
  if (next_) next_->StartOfInput(information);
  return frame::S_OK;
}

HRESULT Win32BinaryInteractiveParser::EndOfInput() {
  if (next_) next_->EndOfInput();
  return frame::S_OK;
}

HRESULT Win32BinaryInteractiveParser::BeginSegment(frame::ISegment* segment) {
  if (next_) next_->BeginSegment(segment);
  return frame::S_OK;
}

HRESULT Win32BinaryInteractiveParser::EndSegment() {
  if (next_) next_->EndSegment();
  return frame::S_OK;
}

HRESULT Win32BinaryInteractiveParser::Text(frame::IText* text) {
  if (next_) next_->Text(text);
  return frame::S_OK;
}

HRESULT Win32BinaryInteractiveParser::Tag(frame::ITag* tag) {
  if (!tag) return frame::E_POINTER;
  std::u16string text;
  tag->get_Text(&text);
  std::int32_t isStart = 0, isEnd = 0, isInline = 0;
  if (text.find(u"separator") != std::u16string::npos) {
    tag->put_IsStartTag(0);
  } else {
    tag->get_IsStartTag(&isStart);
  }
  tag->get_IsEndTag(&isEnd);
  tag->get_IsInline(&isInline);

  auto handOn = [&](const std::u16string& piece) {
    tag->put_Text(piece);
    tag->put_Name(piece);
    if (next_) next_->Tag(tag);
  };
  if (isStart == 0 && isEnd == 0 && isInline == 1 && !IsDoubledLiteral(text)) {
    // One tag event per special sequence; the same object travels with each.
    std::u16string piece = text.substr(0, 1);
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (IsSplitCharacter(text[i])) {
        handOn(piece);
        piece.clear();
      }
      piece += text[i];
    }
    handOn(piece);
    return frame::S_OK;
  }
  tag->put_Text(text);
  tag->put_Name(CanonicalName(text));
  if (next_) next_->Tag(tag);
  return frame::S_OK;
}

HRESULT CreateWin32BinaryInteractiveParser(const frame::IID& iid, void** object) {
  return frame::CreateComponent<Win32BinaryInteractiveParser>(iid, object);
}

}  // namespace forward
