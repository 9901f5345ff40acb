// Writing a document as XLIFF 2.0 or 1.2.
//
// A unit's codes are numbered from 1 in the order of the source; a target's
// <ph> names the source's code by that number. Review marks: in 2.0 the
// segment's subState "quorvane:review", in 1.2 the target's state
// "needs-review-translation".
#include <cstdio>

#include "exchange/CExchangeError.h"
#include "exchange/LabelText.h"
#include "exchange/Xliff.h"
#include "exchange/XmlTree.h"
#include "platform/CodePages.h"

namespace exchange {

namespace {

// Builds the whole file in one string, front to back: the header, one unit per located segment,
// then the closing tags that match what the header opened. Source and target are split into runs
// in the same way, and the target's codes take their numbers from the source, which is what lets
// the reader resolve them again. Text is escaped once, just before it is appended. The finished
// string is moved out, so a writer serves for one document.
constexpr const char* kNamespace20 = "urn:oasis:names:tc:xliff:document:2.0";
constexpr const char* kNamespace12 = "urn:oasis:names:tc:xliff:document:1.2";
constexpr const char* kSizeNamespace = "urn:oasis:names:tc:xliff:sizerestriction:2.0";

// The result is already escaped and must not be escaped again; the detour through UTF-16 is there
// because XmlEscaped takes that.
std::string Utf8(std::string_view text) {
  return XmlEscaped(platform::CodePages::FromUtf8(text));
}

// Blanks that a tool must keep: at either end, doubled, tabs, line breaks.
bool BlanksMatter(const LabelRuns& runs) {
  // Codes are left out before the test, so "a ", a code and " b" read as "a  b" and count as
  // doubled blanks.
  std::u16string text;
  for (const LabelRun& run : runs)
    if (!run.code) text += run.text;
  if (text.empty()) return false;
  return text.front() == u' ' || text.back() == u' ' || text.find(u"  ") != std::u16string::npos ||
         text.find_first_of(u"\t\n\r") != std::u16string::npos;
}

class CXliffWriter {
 public:
  CXliffWriter(XliffVersion version, const ExchangeHeader& header) : version_(version), header_(header) {}

  std::string Write(const host::CBilingualDocument& document) {
    Header();
    // Each place must point at an event that holds a segment; std::get throws for another kind.
    for (const SegmentPlace& place : LocateSegments(document))
      Unit(place, std::get<host::DocumentSegment>(document.events[place.event]));
    out_ += version_ == XliffVersion::k20 ? " </file>\n</xliff>\n" : "  </body>\n </file>\n</xliff>\n";
    return std::move(out_);
  }

 private:
  void Header() {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (version_ == XliffVersion::k20) {
      // The slr prefix is declared here because units with a length limit use it.
      out_ += std::string("<xliff xmlns=\"") + kNamespace20 + "\" xmlns:slr=\"" + kSizeNamespace +
              "\" version=\"2.0\" srcLang=\"" + Utf8(header_.sourceLanguage) + "\"";
      if (!header_.targetLanguage.empty()) out_ += " trgLang=\"" + Utf8(header_.targetLanguage) + "\"";
      out_ += ">\n <file id=\"f1\" original=\"" + Utf8(header_.original) + "\">\n";
    } else {
      out_ += std::string("<xliff xmlns=\"") + kNamespace12 + "\" version=\"1.2\">\n <file original=\"" +
              Utf8(header_.original) + "\" datatype=\"winres\" source-language=\"" + Utf8(header_.sourceLanguage) +
              "\"";
      if (!header_.targetLanguage.empty()) out_ += " target-language=\"" + Utf8(header_.targetLanguage) + "\"";
      out_ += ">\n  <body>\n";
    }
  }

  // The notes are returned unescaped; Unit escapes them. A control "Button" of 50 by 14 gives
  // "control: Button, 50 x 14 dialog units", and the size is left out unless both measures are
  // known.
  std::vector<std::string> Notes(const SegmentPlace& place) {
    std::vector<std::string> notes{std::string("resource: ") + ResourceKindName(place.kind) + ", " + place.element};
    if (!place.controlClass.empty()) {
      std::string control = "control: " + place.controlClass;
      if (place.width && place.height)
        control += ", " + std::to_string(*place.width) + " x " + std::to_string(*place.height) + " dialog units";
      notes.push_back(control);
    }
    if (place.lengthLimit) {
      std::string limit = "at most " + std::to_string(*place.lengthLimit) + " characters";
      if (place.kind == ResourceKind::kMenu) limit += ", the label and its shortcut together";
      notes.push_back(limit);
    }
    return notes;
  }

  // The runs as inline content; `codes` numbers the source's codes.
  std::string Content(const std::string& id, const LabelRuns& runs, const LabelRuns& source) {
    std::string out;
    std::vector<bool> used(source.size(), false);
    for (const LabelRun& run : runs) {
      // Tested on the raw text, since XML 1.0 forbids these characters even as character
      // references.
      if (!XmlCanCarry(run.text))
        throw CExchangeError("unit " + id + ": a text holds a character XML cannot carry");
      if (!run.code) {
        out += XmlEscaped(run.text);
        continue;
      }
      // The code's number: the first unused code of the source with its text.
      std::size_t number = 0;
      // The count goes on over codes already used, so a number stays the code's position in the
      // source. With source codes A, B, A, a target of A, A, B gets 1, 3, 2. A code the source
      // lacks keeps 0, which the reader refuses.
      for (std::size_t i = 0, n = 0; i < source.size(); ++i) {
        if (!source[i].code) continue;
        ++n;
        if (!used[i] && source[i].text == run.text) {
          used[i] = true;
          number = n;
          break;
        }
      }
      const std::string text = XmlEscaped(run.text);
      // In 2.0 <ph> is an empty element, so the code's text can stand only in attributes; 1.2
      // carries it as content too.
      if (version_ == XliffVersion::k20)
        out += "<ph id=\"" + std::to_string(number) + "\" canCopy=\"no\" canDelete=\"no\" disp=\"" + text +
               "\" equiv=\"" + text + "\"/>";
      else
        out += "<ph id=\"" + std::to_string(number) + "\" equiv-text=\"" + text + "\">" + text + "</ph>";
    }
    return out;
  }

  void Unit(const SegmentPlace& place, const host::DocumentSegment& segment) {
    const LabelRuns source = ToRuns(segment.source, place.kind);
    std::optional<LabelRuns> target;
    if (segment.target) target = ToRuns(*segment.target, place.kind);
    // One decision for both sides: blanks that matter in either the source or the target protect
    // both. In 1.2 the attribute stands once, on the <trans-unit>.
    const bool preserve = BlanksMatter(source) || (target && BlanksMatter(*target));
    const std::string space = preserve ? " xml:space=\"preserve\"" : "";
    // The escaped id is for the markup; Content gets the raw one for its error message.
    const std::string id = Utf8(place.id);
    if (version_ == XliffVersion::k20) {
      out_ += "  <unit id=\"" + id + "\"";
      if (place.lengthLimit) out_ += " slr:sizeRestriction=\"" + std::to_string(*place.lengthLimit) + "\"";
      out_ += ">\n   <notes>\n";
      for (const std::string& note : Notes(place)) out_ += "    <note>" + Utf8(note) + "</note>\n";
      out_ += "   </notes>\n   <segment state=\"" + std::string(target ? "translated" : "initial") + "\"";
      // A review mark without a target is not written, in either version.
      if (target && segment.review) out_ += " subState=\"quorvane:review\"";
      out_ += ">\n    <source" + space + ">" + Content(place.id, source, source) + "</source>\n";
      if (target) out_ += "    <target" + space + ">" + Content(place.id, *target, source) + "</target>\n";
      out_ += "   </segment>\n  </unit>\n";
    } else {
      out_ += "   <trans-unit id=\"" + id + "\"";
      if (place.lengthLimit) out_ += " maxwidth=\"" + std::to_string(*place.lengthLimit) + "\" size-unit=\"char\"";
      // Approval and review exclude each other: a target under review gets only the state below,
      // which the reader knows by its "needs-review" prefix.
      if (target && !segment.review) out_ += " approved=\"yes\"";
      out_ += space + ">\n    <source>" + Content(place.id, source, source) + "</source>\n";
      if (target)
        out_ += std::string("    <target state=\"") + (segment.review ? "needs-review-translation" : "translated") +
                "\">" + Content(place.id, *target, source) + "</target>\n";
      // The notes follow the target here but precede the segment in 2.0, as the two schemas
      // demand.
      for (const std::string& note : Notes(place)) out_ += "    <note>" + Utf8(note) + "</note>\n";
      out_ += "   </trans-unit>\n";
    }
  }

  XliffVersion version_;
  // Only referenced, so the header must live until Write has returned.
  const ExchangeHeader& header_;
  std::string out_;
};

}  // namespace

std::string WriteXliff(const host::CBilingualDocument& document, XliffVersion version, const ExchangeHeader& header) {
  return CXliffWriter(version, header).Write(document);
}

}  // namespace exchange
