/*
 * Turns each event into one JSON object on the given stream, in the order the calls arrive, and
 * keeps nothing between events. Handlers with data to print read it through the argument's getters
 * into locals, then every handler builds its object and returns Line's result to the event source.
 */
#include "cli/JsonLinesSink.h"

#include "cli/JsonWriter.h"

namespace cli {

using frame::HRESULT;

// JsonString escapes line breaks inside values, so the newline added here is the only one in a
// record.
HRESULT JsonLinesSink::Line(const std::string& json) {
  std::fputs(json.c_str(), stream_);
  std::fputc('\n', stream_);
  return frame::S_OK;
}

HRESULT JsonLinesSink::Property(frame::IProperty* property) {
  std::u16string name, value;
  // A null property still gives a line, with name and value as empty strings.
  if (property) {
    property->get_Name(&name);
    property->get_Value(&value);
  }
  return Line(JsonObject().Add("event", "Property").Add("name", name).Add("value", value).Text());
}

HRESULT JsonLinesSink::StartOfInput(frame::IDocumentInformation*) {
  return Line(JsonObject().Add("event", "StartOfInput").Text());
}

HRESULT JsonLinesSink::EndOfInput() {
  return Line(JsonObject().Add("event", "EndOfInput").Text());
}

HRESULT JsonLinesSink::BeginSegment(frame::ISegment*) {
  return Line(JsonObject().Add("event", "BeginSegment").Text());
}

HRESULT JsonLinesSink::EndSegment() {
  return Line(JsonObject().Add("event", "EndSegment").Text());
}

HRESULT JsonLinesSink::Text(frame::IText* text) {
  std::u16string value;
  if (text) text->get_Text(&value);
  return Line(JsonObject().Add("event", "Text").Add("text", value).Text());
}

HRESULT JsonLinesSink::Tag(frame::ITag* tag) {
  std::u16string text, name;
  // The flags start at zero, so a null tag prints 0 for all three; they are written as numbers,
  // not as true or false.
  std::int32_t start = 0, end = 0, isInline = 0;
  if (tag) {
    tag->get_Text(&text);
    tag->get_Name(&name);
    tag->get_IsStartTag(&start);
    tag->get_IsEndTag(&end);
    tag->get_IsInline(&isInline);
  }
  return Line(JsonObject()
                  .Add("event", "Tag")
                  .Add("text", text)
                  .Add("name", name)
                  .Add("start", std::int64_t{start})
                  .Add("end", std::int64_t{end})
                  .Add("inline", std::int64_t{isInline})
                  .Text());
}

}  // namespace cli
