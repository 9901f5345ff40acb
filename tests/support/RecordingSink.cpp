/*
 * Turns each parser callback into one string appended to events, so a test can compare a whole run
 * with a list of expected lines. Interface values are fetched through out parameters and converted
 * to UTF-8 first.
 */
#include "tests/support/RecordingSink.h"

#include "platform/CodePages.h"

namespace testsupport {

using frame::HRESULT;

namespace {
std::string Utf8(const std::u16string& text) {
  return platform::CodePages::ToUtf8(text);
}
}  // namespace

HRESULT RecordingSink::Property(frame::IProperty* property) {
  std::u16string name, value;
  property->get_Name(&name);
  property->get_Value(&value);
  events.push_back("property " + Utf8(name) + "=" + Utf8(value));
  return frame::S_OK;
}

HRESULT RecordingSink::StartOfInput(frame::IDocumentInformation*) {
  events.push_back("start");
  return frame::S_OK;
}

HRESULT RecordingSink::EndOfInput() {
  events.push_back("end");
  return frame::S_OK;
}

HRESULT RecordingSink::BeginSegment(frame::ISegment*) {
  events.push_back("segment");
  return frame::S_OK;
}

HRESULT RecordingSink::EndSegment() {
  events.push_back("/segment");
  return frame::S_OK;
}

HRESULT RecordingSink::Text(frame::IText* text) {
  std::u16string value;
  text->get_Text(&value);
  events.push_back("text " + Utf8(value));
  // The line is already recorded, so a text answered with a failure status still shows in events.
  return answer;
}

HRESULT RecordingSink::Tag(frame::ITag* tag) {
  std::u16string text;
  std::int32_t start = 0, end = 0, isInline = 0;
  tag->get_Text(&text);
  tag->get_IsStartTag(&start);
  tag->get_IsEndTag(&end);
  tag->get_IsInline(&isInline);
  // Inline wins over start, and start over end: an inline tag that also has its start flag set is
  // recorded as I.
  const char* form = isInline ? "I" : start ? "S" : end ? "E" : "-";
  events.push_back(std::string("tag ") + form + " " + Utf8(text));
  return answer;
}

}  // namespace testsupport
