// The bilingual document as a .vqd file: what the writer writes, that the
// reader gives every UTF-16 unit back, what hand-edited forms it takes, and
// how it answers malformed and hostile files.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/document/CDocumentError.h"
#include "host/document/CXmlPullParser.h"
#include "host/document/DocumentReader.h"
#include "host/document/DocumentWriter.h"
#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "tests/support/TestEnvironment.h"

namespace {

using host::CBilingualDocument;
using host::CDocumentError;
using host::DocumentSegment;
using host::DocumentTag;
using host::DocumentTagKind;
using host::DocumentText;

constexpr const char* kHead = "<document xmlns=\"urn:quorvane:document:1\" source=\"/a.exe\">";

CBilingualDocument Read(const std::string& bytes) {
  return host::ReadDocument(bytes, "t.vqd");
}

// The document as ReadDocumentEvents hands it over; with `copy` the
// consumer copies each event instead of taking it.
CBilingualDocument ReadEvents(const std::string& bytes, bool copy = false) {
  CBilingualDocument read;
  host::ReadDocumentEvents(
      bytes, "t.vqd",
      [&](const CBilingualDocument& header) {
        read.sourcePath = header.sourcePath;
        read.targetLanguage = header.targetLanguage;
      },
      [&](host::DocumentEvent&& event) { read.events.push_back(copy ? event : std::move(event)); });
  return read;
}

// Every unit from U+0000 to U+0020, and the ones XML and UTF-16 make hard.
std::u16string HardText() {
  std::u16string text;
  for (char16_t c = 0; c <= 0x20; ++c) {
    text += c;
  }
  text += u"\r\n<&>\"']]>";
  text += u"\xFFFE\xFFFF\xFFFD";
  text +=
      u"\xD800"
      u"x"
      u"\xDC00"
      u"\xDFFF\xDBFF";          // lone high, lone low, low before high at the end
  text += u"\U0001F600\u4E2D";  // a pair and a BMP character
  return text;
}

CBilingualDocument EveryKindOfEvent() {
  CBilingualDocument document{u"/data/Pr\"o&g <1>\t\r\n \x01\xD800.exe", 1031, {}};
  document.events = {
      DocumentTag{DocumentTagKind::kStart, u"resources", u"<resources>"},
      DocumentText{u"\n\t"},
      DocumentTag{DocumentTagKind::kStart, u"string", u"<string id=\"12\">"},
      DocumentSegment{{DocumentText{HardText()}, DocumentTag{DocumentTagKind::kInline, u"\\n\x1b", u"\\n\x1b"}},
                      std::nullopt},
      DocumentTag{DocumentTagKind::kEnd, u"string", u"</string>"},
      DocumentSegment{{DocumentText{u"Open"}}, host::SegmentPieces{DocumentText{HardText()}, DocumentText{u""}}},
      DocumentSegment{{DocumentText{u"Gone"}}, host::SegmentPieces{}},
      DocumentTag{DocumentTagKind::kStandalone, u"separator", u"<separator/>"},
      DocumentTag{DocumentTagKind::kInline, u"&", u"&"},
      DocumentText{u""},
      DocumentText{HardText()},
      DocumentTag{DocumentTagKind::kEnd, u"", u""},
  };
  return document;
}

TEST(DocumentFileTest, EveryUnitOfEveryKindOfEventSurvivesARoundTrip) {
  const CBilingualDocument document = EveryKindOfEvent();
  const std::string bytes = host::WriteDocument(document);
  EXPECT_EQ(Read(bytes), document);

  // One event element per line, between the declaration and the root's lines.
  std::vector<std::string> lines;
  for (std::size_t begin = 0, end; (end = bytes.find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(bytes.substr(begin, end - begin));
  }
  ASSERT_EQ(lines.size(), document.events.size() + 3);
  EXPECT_EQ(lines.back(), "</document>");
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with("<tag ") || lines[i].starts_with("<text>") || lines[i].starts_with("<segment>"))
        << lines[i];
  }
  // The text of the file is valid UTF-8 throughout: no unit escaped into it raw.
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_EQ(bytes.find("\xED\xA0"), std::string::npos) << "no encoded surrogate";
}

TEST(DocumentFileTest, WritesTheDocumentedForm) {
  CBilingualDocument document{u"/a.exe", std::nullopt, {}};
  document.events = {
      DocumentTag{DocumentTagKind::kStart, u"item", u"<item id=\"100\">"},
      DocumentSegment{{DocumentTag{DocumentTagKind::kInline, u"&", u"&"}, DocumentText{u"a<b\r\n\x01"}}, std::nullopt},
      DocumentSegment{{DocumentText{u"Ctrl"}}, host::SegmentPieces{DocumentText{u"Strg"}}},
      DocumentTag{DocumentTagKind::kStandalone, u"x\x02", u""},
  };
  EXPECT_EQ(host::WriteDocument(document),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<document xmlns=\"urn:quorvane:document:1\" source=\"/a.exe\">\n"
            "<tag kind=\"start\" name=\"item\">&lt;item id=\"100\"&gt;</tag>\n"
            "<segment><source><tag kind=\"inline\" name=\"&amp;\">&amp;</tag>"
            "<text>a&lt;b&#xD;&#xA;<c u=\"0001\"/></text></source></segment>\n"
            "<segment><source><text>Ctrl</text></source><target><text>Strg</text></target></segment>\n"
            "<tag kind=\"standalone\" name=\"x\xEF\xBF\xBD\" name-utf16=\"0078 0002\"></tag>\n"
            "</document>\n");
  EXPECT_THROW(
      host::WriteDocument(CBilingualDocument{
          u"/a.exe", std::nullopt, {DocumentSegment{{DocumentTag{DocumentTagKind::kStart, u"b", u"<b>"}}, {}}}}),
      std::invalid_argument)
      << "a segment holds only text and inline tags";
}

TEST(DocumentFileTest, ReadsTheFormsOfAHandEditedFile) {
  struct Case {
    const char* name;
    std::string bytes;
    CBilingualDocument expected;
  };
  const std::vector<Case> cases = {
      {"prefix, single quotes, comments, BOM, no declaration, indentation",
       "\xEF\xBB\xBF<!-- mine --><q:document xmlns:q='urn:quorvane:document:1' source='/a.exe' "
       "target-language='1031'>\n  <q:text>a<!-- c -->b</q:text>\n  <?note x?>\n</q:document>\n<!-- end -->",
       {u"/a.exe", 1031, {DocumentText{u"ab"}}}},
      {"CDATA, character references, literal line ends, an empty target",
       std::string(kHead) + "<segment>\r\n<source><text><![CDATA[<&>]]>&#13;&#x1F600;&apos;\r\nx\ry</text></source>"
                            "<target/></segment></document>",
       {u"/a.exe", std::nullopt, {DocumentSegment{{DocumentText{u"<&>\r\U0001F600'\nx\ny"}}, host::SegmentPieces{}}}}},
      {"units in lower case and as an element with an end tag; the exact name wins",
       std::string(kHead) + "<tag kind='end' name='ignored' name-utf16='  0061  d800 '><c u='000d'></c><c u=\"FFFF\" />"
                            "</tag></document>",
       {u"/a.exe", std::nullopt, {DocumentTag{DocumentTagKind::kEnd, u"a\xD800", u"\r\xFFFF"}}}},
      {"end tags with white space; a default namespace declared inside a prefixed root",
       "<q:document xmlns:q='urn:quorvane:document:1' source='/a.exe'><text "
       "xmlns='urn:quorvane:document:1'>a</text\r\n>"
       "<q:text>b</q:text ></q:document\t>",
       {u"/a.exe", std::nullopt, {DocumentText{u"a"}, DocumentText{u"b"}}}},
      {"an exact source alone; attribute white space becomes spaces",
       "<document xmlns='urn:quorvane:document:1' source-utf16='002F'><tag kind='start' name='a\tb\nc'/></document>",
       {u"/", std::nullopt, {DocumentTag{DocumentTagKind::kStart, u"a b c", u""}}}},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(Read(c.bytes), c.expected) << c.name;
    } catch (const CDocumentError& error) {
      ADD_FAILURE() << c.name << ": " << error.what();
    }
  }
}

TEST(DocumentFileTest, AMalformedDocumentFailsWithItsPlaceAndWhatWasExpected) {
  struct Case {
    std::string bytes;
    std::uint64_t line, column;
    const char* problem;  // a part of the message
  };
  const std::string head = std::string(kHead) + "\n";  // the events begin on line 2
  const std::vector<Case> cases = {
      {"", 1, 1, "expected the root element, found the end of the file"},
      {"hello", 1, 1, "expected the root element, found text"},
      {"<doc xmlns='urn:quorvane:document:1'/>", 1, 1, "expected <document> as the root element, found <doc>"},
      {"<document source='/a'/>", 1, 1, "expected <document> as the root element, found <document> in no namespace"},
      {"<document xmlns='urn:other' source='/a'/>", 1, 1, "in the namespace \"urn:other\""},
      {"<document xmlns='urn:quorvane:document:1'/>", 1, 1, "<document> lacks its \"source\" attribute"},
      {"<document xmlns='urn:quorvane:document:1' source='/a' lang='de'/>", 1, 55, "unexpected attribute \"lang\""},
      {"<document xmlns='urn:quorvane:document:1' source='/a' target-language='-1'/>", 1, 55,
       "\"target-language\" must be a language identifier in decimal"},
      {"<document xmlns='urn:quorvane:document:1' source='/a' target-language='99999999999'/>", 1, 55, "decimal"},
      {head + "\t<tag kind='begin' name='x'/>", 2, 7,
       "\"kind\" must be \"start\", \"end\", \"standalone\" or \"inline\""},
      {head + "<tag name='x'/>", 2, 1, "<tag> lacks its \"kind\" attribute"},
      {head + "<tag kind='end'/>", 2, 1, "<tag> lacks its \"name\" attribute"},
      {head + "<tag kind='end' name-utf16='41'/>", 2, 17, "four hex digits"},
      {head + "<tag kind='end' name='x'><b/></tag>", 2, 26, "expected text or <c>, found <b>"},
      {head + "<text a='1'/>", 2, 7, "unexpected attribute \"a\" on <text>"},
      {head + "<item/>", 2, 1, "expected <tag>, <text> or <segment>, found <item>"},
      {head + "  éé x <text/>", 2, 3, "unexpected text in <document>"},
      {head + "<segment><target/></segment>", 2, 10,
       "expected <source> as the first child of <segment>, found <target>"},
      {head + "<segment/>", 2, 1, "expected <source> as the first child of <segment>, found </segment>"},
      {head + "<segment><source/><source/></segment>", 2, 19, "expected <target> or </segment>, found <source>"},
      {head + "<segment><source/><target/><target/></segment>", 2, 28, "expected </segment>, found <target>"},
      {head + "<segment><source><tag kind='start' name='b'/></source></segment>", 2, 18,
       "a segment holds only text and inline tags; this tag is \"start\""},
      {head + "<segment><source><c u='0041'/></source></segment>", 2, 18,
       "expected <text> or an inline <tag>, found <c>"},
      {head + "<text><c/></text>", 2, 7, "<c> lacks its \"u\" attribute"},
      {head + "<text><c u='12'/></text>", 2, 10, "\"u\" must be one UTF-16 unit in four hex digits"},
      {head + "<text><c u='0041'>x</c></text>", 2, 19, "<c> must be empty"},
      {head + "<text>a</tag></document>", 2, 8, "expected </text>, found </tag>"},
      {head + "<text>abc", 2, 10, "the file ends inside <text>: expected </text>"},
      {head + "<text>&nbsp;</text>", 2, 7, "the entity &nbsp; is not defined"},
      {head + "<text>a & b</text>", 2, 9, "'&' must be written \"&amp;\""},
      {head + "<text>&#0;</text>", 2, 7, "the character reference names U+0000, which is not allowed in XML"},
      {head + "<text>&#xD800;</text>", 2, 7, "names U+D800"},
      {head + "<text>&#x110000;</text>", 2, 7, "names no character"},
      {head + "<text>&#99999999999999999999;</text>", 2, 7, "names no character"},
      {head + "<text>&#x;</text>", 2, 7, "a malformed character reference"},
      {head + "<text>\x01</text>", 2, 7, "the character U+0001 is not allowed in XML"},
      {head + "<text>\xEF\xBF\xBE</text>", 2, 7, "the character U+FFFE is not allowed"},
      {head + "<text>é\x80</text>", 2, 8, "invalid UTF-8: byte 0x80"},
      {head + "<text>\xC0\xAF</text>", 2, 7, "invalid UTF-8: byte 0xC0"},
      {head + "<text>\xE0\x80\xAF</text>", 2, 7, "invalid UTF-8: byte 0xE0"},
      {head + "<text>\xED\xA0\x80</text>", 2, 7, "invalid UTF-8: byte 0xED"},
      {head + "<text>\xF4\x90\x80\x80</text>", 2, 7, "invalid UTF-8: byte 0xF4"},
      {head + "<text>\xF5</text>", 2, 7, "invalid UTF-8: byte 0xF5"},
      {head + "<text>\xE2\x82", 2, 7, "invalid UTF-8: byte 0xE2"},
      {head + "<text>]]></text>", 2, 7, "\"]]>\" is not allowed in text"},
      {head + "<tag kind='end' kind='end' name='x'/>", 2, 17, "the attribute \"kind\" is given twice"},
      {head + "<tag kind='a<b' name='x'/>", 2, 13, "'<' is not allowed in an attribute value"},
      {head + "<tag kind='end'name='x'/>", 2, 16, "expected white space"},
      {head + "<p:text/>", 2, 1, "the prefix \"p\" is not declared"},
      {head + "<text>\n<!-- a -- b -->", 3, 8, "\"--\" is not allowed inside a comment"},
      {head + "</document><document/>", 2, 12, "a second root element"},
      {head + "</document>x", 2, 12, "unexpected text after the root element"},
      {head + "<?xml version='1.0'?>", 2, 1, "the XML declaration may stand only at the very start"},
      {"<?xml version='1.0' encoding='ISO-8859-1'?>" + std::string(kHead), 1, 30,
       "the document must be encoded in UTF-8"},
      {"<?xml version='1.1'?>", 1, 15, "only XML version 1.0 is read"},
      // The place after long lines, CR LF, lone CR and multi-byte characters (a column is a character).
      {head + "<text>" + std::string(5000, 'a') + "\r\n" + std::string(3000, 'b') + "\x01</text>", 3, 3001,
       "the character U+0001"},
      {head + "<text>a\rb\r\r\n\n" + "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80x&bad;</text>", 6, 5, "the entity &bad;"},
      {"\xEF\xBB\xBF" + std::string(kHead) + "<text>\xC3\xA9</tex>", 1, 66, "expected </text>, found </tex>"},
      // A default namespace declared on an element ends with it.
      {"<q:document xmlns:q='urn:quorvane:document:1' source='/a'><text xmlns='urn:quorvane:document:1'/><text/>", 1,
       98, "expected <tag>, <text> or <segment>, found <text> in no namespace"},
  };
  for (const Case& c : cases) {
    try {
      Read(c.bytes);
      ADD_FAILURE() << "accepted: " << c.bytes;
    } catch (const CDocumentError& error) {
      EXPECT_EQ(error.File(), "t.vqd");
      EXPECT_EQ(std::make_pair(error.Line(), error.Column()), std::make_pair(c.line, c.column)) << c.bytes << "\n"
                                                                                                << error.what();
      EXPECT_NE(error.Problem().find(c.problem), std::string::npos) << c.bytes << "\n" << error.what();
      EXPECT_TRUE(std::string(error.what())
                      .starts_with("t.vqd:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": "))
          << error.what();
    }
  }
}

// An event as the writer writes it and the same event written otherwise
// give the same events; a fault in an event of the writer's form is placed
// exactly, the limits included.
TEST(DocumentFileTest, TheWrittenFormReadsAsAnyOtherFormAndItsFaultsArePlaced) {
  const std::string head = std::string(kHead) + "\n";
  const std::pair<std::string, std::string> same[] = {
      // Written form, then the same events written otherwise.
      {"<tag kind=\"inline\" name=\"&apos;&#x41;&#65;&lt;&gt;&amp;&quot;\xC3\xA9\">a&#x9;b</tag>",
       "<tag kind='inline' name='&apos;AA&lt;>&amp;\"\xC3\xA9'>a&#9;b</tag>"},
      {"<text>a&#xA;b</text>", "<text>a\r\nb</text>"},
      {"<text>a&lt;b&gt;c]d</text>", "<text>a<![CDATA[<b>]]>c<!-- note -->]d</text>"},
      {"<text></text>", "<text/>"},
      {"<segment><source><text>a</text><tag kind=\"inline\" name=\"%s\">%s</tag></source></segment>",
       "<segment>\n<source> <text>a</text>\t<tag name=\"%s\" kind=\"inline\">%s</tag></source>\n</segment>"},
      {"<segment><source><text>a</text></source><target></target></segment>",
       "<segment><source><text>a</text></source><target/></segment>"},
      {"<tag kind=\"end\" name=\"a b\">x<c u=\"001B\"/>\xF0\x9F\x98\x80</tag>",
       "<tag kind=\"end\" name=\"a\tb\">x<c u='001b'/>\xF0\x9F\x98\x80</tag>"},
  };
  for (const auto& [written, other] : same) {
    EXPECT_EQ(Read(head + written + "\n</document>"), Read(head + other + "\n</document>")) << written;
  }

  host::XmlLimits limits;
  limits.maxTextUnits = 30;
  host::XmlLimits shallow;
  shallow.maxDepth = 4;
  host::XmlLimits fewAttributes;
  fewAttributes.maxAttributes = 1;
  const std::string a30(30, 'a');
  struct Case {
    std::string events;
    host::XmlLimits limits;
    const char* error;
  };
  const Case faults[] = {
      {"<tag kind=\"start\" name=\"a&#x1;\">x</tag>", {}, "2:26: the character reference names U+0001"},
      {"<tag kind=\"start\" name=\"a<b\">x</tag>", {}, "2:26: '<' is not allowed in an attribute value"},
      {"<tag kind=\"end\" name=\"a\tb\">x\x01</tag>", {}, "2:29: the character U+0001 is not allowed in XML"},
      {"<tag kind=\"end\" name=\"\xC3\">x</tag>", {}, "2:23: invalid UTF-8: byte 0xC3"},
      {"<tag kind=\"end\" name=\"x\" name-utf16=\"41\"></tag>", {}, "2:26: \"name-utf16\" must be UTF-16 units"},
      {"<tag kind=\"begin\" name=\"x\"></tag>", {}, "2:6: \"kind\" must be"},
      {"<text>ok</text>\n<segment><source><text>a</text><tag kind=\"start\" name=\"b\">b</tag></source></segment>",
       {},
       "3:32: a segment holds only text and inline tags"},
      {"<segment><source><text>a</text></source><target><text>b</text></target><target></target></segment>",
       {},
       "2:72: expected </segment>, found <target>"},
      {"<segment><source><text>a</text></source><target><text>b&#xFFFE;</text></target></segment>",
       {},
       "2:56: the character reference names U+FFFE"},
      {"<text><c u=\"00G1\"/></text>", {}, "2:10: \"u\" must be one UTF-16 unit in four hex digits"},
      {"<text><c u=\"0041\">x</c></text>", {}, "2:19: <c> must be empty"},
      {"<text>\xF0\x9F\x98</text>", {}, "2:7: invalid UTF-8: byte 0xF0"},
      {"<text>a]]>b</text>", {}, "2:8: \"]]>\" is not allowed in text"},
      {"<text>a</text><text>b</txet>", {}, "2:22: expected </text>, found </txet>"},
      {"<text xmlns=\"\">a</text>", {}, "2:1: expected <tag>, <text> or <segment>, found <text> in no namespace"},
      {"<text>" + a30 + "</text>\n<text>" + a30 + "a</text>", limits, "3:38: a text longer than 30 characters"},
      {"<text>" + a30.substr(4) + "&amp;aaa</text>\n<text>" + a30.substr(5) + "&#xA;a&lt;aaaa</text>", limits,
       "3:45: a text longer than 30 characters"},
      {"<text>" + a30.substr(1) + "<c u=\"0001\"/></text>\n<text>" + a30 + "<c u=\"0001\"/></text>", limits,
       "3:37: a text longer than 30 characters"},
      {"<tag kind=\"end\" name=\"" + a30 + "\"></tag>\n<tag kind=\"end\" name=\"" + a30 + "a\"></tag>", limits,
       "3:54: a text longer than 30 characters"},
      {"<text>" + a30.substr(2) + "\xC3\xA9\xC3\xA9</text>\n<text>" + a30.substr(2) + "\xF0\x9F\x98\x80x</text>",
       limits, "3:37: a text longer than 30 characters"},
      {"<segment><source><text>a</text></source></segment>\n<segment><source><text><c u=\"0001\"/></text></source>"
       "</segment>",
       shallow, "3:24: elements nested deeper than 4 levels"},
      {"<text>a</text>\n<tag kind=\"end\" name=\"x\"></tag>", fewAttributes, "3:17: more than 1 attributes"},
  };
  for (const Case& c : faults) {
    try {
      host::ReadDocument(head + c.events + "\n</document>\n", "t.vqd", c.limits);
      ADD_FAILURE() << "accepted: " << c.events;
    } catch (const CDocumentError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(std::string("t.vqd:") + c.error)) << error.what();
    }
  }
  // No element of a default namespace other than the document's is taken for one of it.
  EXPECT_THROW(Read("<q:document xmlns:q=\"urn:quorvane:document:1\" source=\"/a\">\n<text>a</text>\n</q:document>"),
               CDocumentError);
}

TEST(DocumentFileTest, EveryTruncationOfADocumentFailsCleanly) {
  const std::string bytes = host::WriteDocument(EveryKindOfEvent());
  const std::size_t complete = bytes.rfind("</document>") + std::string("</document>").size();
  for (std::size_t length = 0; length < complete; ++length) {
    EXPECT_THROW(Read(bytes.substr(0, length)), CDocumentError) << length;
  }
  EXPECT_NO_THROW(Read(bytes.substr(0, complete)));
}

// A hostile file is answered with an error, and quickly.
void ExpectFastRefusal(const std::string& name, const std::string& bytes, const char* problem) {
  const auto start = std::chrono::steady_clock::now();
  try {
    Read(bytes);
    ADD_FAILURE() << name << ": accepted";
  } catch (const CDocumentError& error) {
    EXPECT_NE(error.Problem().find(problem), std::string::npos) << name << ": " << error.what();
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Well under a second in an optimised build; generous for sanitizers.
  EXPECT_LT(elapsed, std::chrono::seconds(5)) << name;
}

TEST(DocumentFileTest, HostileFilesAreRefusedQuickly) {
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) {
      laughs += "&lol" + (i > 1 ? std::to_string(i - 1) : std::string()) + ";";
    }
    laughs += "\">\n";
  }
  laughs += "]>\n" + std::string(kHead) + "<text>&lol9;</text></document>";
  ExpectFastRefusal("billion laughs", laughs, "a DOCTYPE with an internal subset is not allowed");
  ExpectFastRefusal(
      "external entity",
      "<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + std::string(kHead) + "<text>&x;</text></document>",
      "a DOCTYPE");
  ExpectFastRefusal("undeclared entity", std::string(kHead) + "<text>&x;</text></document>", "is not defined");
  ExpectFastRefusal("declaration inside the root", std::string(kHead) + "<!ENTITY x 'y'></document>", "a DOCTYPE");

  std::string nested = kHead;
  for (int i = 0; i < 100000; ++i) {
    nested += "<segment>";
  }
  ExpectFastRefusal("100k nesting in the document", nested, "expected <source>");
  std::string deep;
  for (int i = 0; i < 100000; ++i) {
    deep += "<a>";
  }
  try {
    host::CXmlPullParser parser(deep, "deep.xml");
    for (;;) {
      parser.Next();
    }
  } catch (const CDocumentError& error) {
    EXPECT_EQ(error.Problem(), "elements nested deeper than 64 levels");
    EXPECT_EQ(error.Column(), 3u * 64 + 1);
  }

  const std::size_t hundredMegabytes = std::size_t{100} << 20;
  std::string huge = std::string(kHead) + "<text>";
  huge.append(hundredMegabytes, 'a');
  huge += "</text></document>";
  ExpectFastRefusal("100 MB text", huge, "a text longer than 1048576 characters");
  huge = std::string(kHead) + "<tag kind='end' name='";
  huge.append(hundredMegabytes, 'a');
  ExpectFastRefusal("100 MB attribute", huge, "a text longer than");
  huge.clear();
  huge = std::string(kHead) + "<text>";
  for (std::size_t i = 0; i <= std::size_t{1} << 20; ++i) {
    huge += "<c u='0001'/>";
  }
  ExpectFastRefusal("a text of escaped units beyond the limit", huge, "a text longer than");
}

// The limits hold to the unit and to the byte, however a text or name is
// made: at the limit accepted, one more refused, at the place just after
// the unit or byte too many.
TEST(DocumentFileTest, LimitsAreKeptExactlyAtTheirEdge) {
  host::XmlLimits limits;
  limits.maxTextUnits = 8;
  limits.maxNameBytes = 6;
  struct Case {
    const char* xml;
    std::uint64_t line, column;  // 0, 0: accepted
  };
  const std::vector<Case> cases = {
      {"<r>aaaaaaaa</r>", 0, 0},
      {"<r>aaaaaaaaa</r>", 1, 13},
      {"<r>aaaa&amp;aaa</r>", 0, 0},
      {"<r>aaaa&amp;aaaa</r>", 1, 17},
      {"<r>a<!-- c -->aaaaaaa</r>", 0, 0},
      {"<r>a<!-- c -->aaaaaaaa</r>", 1, 23},
      {"<r>aaaaaa\xF0\x9F\x98\x80</r>", 0, 0},
      {"<r>aaaaaaa\xF0\x9F\x98\x80</r>", 1, 12},  // a surrogate pair passes the limit by two units
      {"<r>\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n</r>", 0, 0},
      {"<r>\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n</r>", 10, 1},
      {"<r><![CDATA[aaaaaaaa]]></r>", 0, 0},
      {"<r><![CDATA[aaaaaaaaa]]></r>", 1, 22},
      {"<r a='aaaaaaaa'/>", 0, 0},
      {"<r a='aaaaaaaaa'/>", 1, 16},
      {"<r a='aaa\r\naaaa'/>", 0, 0},
      {"<r a='aaaa\r\naaaa'/>", 2, 5},
      {"<abcdef/>", 0, 0},
      {"<abcdefg/>", 1, 9},
      {"<abcd\xC3\xA9/>", 0, 0},
      {"<abcde\xC3\xA9/>", 1, 8},
      {"<r></abcdefg></r>", 1, 13},
  };
  for (const Case& c : cases) {
    try {
      host::CXmlPullParser parser(c.xml, "t.xml", limits);
      while (parser.Next().kind != host::XmlTokenKind::kEndOfDocument) {
      }
      EXPECT_EQ(c.line, 0u) << "accepted: " << c.xml;
    } catch (const CDocumentError& error) {
      EXPECT_EQ(std::make_pair(error.Line(), error.Column()), std::make_pair(c.line, c.column)) << c.xml << "\n"
                                                                                                << error.what();
      EXPECT_TRUE(error.Problem() == "a text longer than 8 characters" ||
                  error.Problem() == "a name longer than 6 bytes")
          << error.what();
    }
  }
}

// Element-only content: white space before an element tag gives no token,
// white space before anything else stays in the text token it begins.
TEST(XmlPullParserTest, NextAfterWhitespaceSkipsOnlyWhiteSpaceBeforeAnElementTag) {
  struct Case {
    const char* xml;
    const char* tokens;  // S<name> E<name> T[text], in order, after the root's start
  };
  const Case cases[] = {
      {"<r>\n\t <a/>\r\n</r>", "S<a> E<a> E<r>"},
      {"<r> <a/> <b></b>  </r>", "S<a> E<a> S<b> E<b> E<r>"},
      {"<r>  x <a/></r>", "T[  x ] S<a> E<a> E<r>"},
      {"<r> <!-- c --> <a/></r>", "T[  ] S<a> E<a> E<r>"},
      {"<r>a</r>", "T[a] E<r>"},
  };
  for (const Case& c : cases) {
    host::CXmlPullParser parser(c.xml, "t.xml");
    parser.Next();  // the root
    std::string seen;
    for (;;) {
      const host::XmlToken& token = parser.NextAfterWhitespace();
      if (token.kind == host::XmlTokenKind::kEndOfDocument) break;
      if (!seen.empty()) seen += ' ';
      if (token.kind == host::XmlTokenKind::kText)
        seen += "T[" + platform::CodePages::ToUtf8(token.text) + "]";
      else
        seen += (token.kind == host::XmlTokenKind::kStartElement ? "S<" : "E<") + std::string(token.localName) + ">";
    }
    EXPECT_EQ(seen, c.tokens) << c.xml;
  }
}

// A name with a colon must be a prefix and a local name, each non-empty,
// for an element and for an attribute alike.
TEST(XmlPullParserTest, RefusesNamesThatAreNoQualifiedNames) {
  for (const char* xml : {"<:a/>", "<a:/>", "<a:b:c/>", "<r :x='1'/>", "<r x:='1'/>", "<r x:y:z='1'/>"}) {
    try {
      host::CXmlPullParser parser(xml, "t.xml");
      while (parser.Next().kind != host::XmlTokenKind::kEndOfDocument) {
      }
      ADD_FAILURE() << "accepted: " << xml;
    } catch (const CDocumentError& error) {
      EXPECT_TRUE(error.Problem().ends_with("is not a valid qualified name")) << xml << ": " << error.what();
    }
  }
  host::CXmlPullParser parser("<r xmlns:p='urn:x' p:a='1'><p:e/></r>", "t.xml");
  EXPECT_EQ(parser.Next().attributes.front().localName, "a");
  EXPECT_EQ(parser.Next().localName, "e");
}

// The reader refills its events in place; each one must come out whole,
// whatever the event before it held and whether the consumer keeps or
// takes what it is given.
TEST(DocumentFileTest, StreamedEventsDoNotInheritFromTheEventsBeforeThem) {
  CBilingualDocument document{u"/a.exe", 1031, {}};
  const DocumentTag amp{DocumentTagKind::kInline, u"&", u"&"};
  const DocumentTag exact{DocumentTagKind::kInline, u"\x01", u"\x01"};  // written with name-utf16
  document.events = {
      DocumentSegment{{DocumentText{u"One"}, amp, DocumentText{u"two three"}},
                      host::SegmentPieces{DocumentText{u"Eins"}, exact, DocumentText{u"zwei drei"}}, true},
      DocumentSegment{{amp}, std::nullopt},
      DocumentSegment{{DocumentText{u"a"}, DocumentText{u"b"}}, host::SegmentPieces{DocumentText{u"x"}}},
      DocumentSegment{{DocumentText{u"c"}}, host::SegmentPieces{}},
      DocumentSegment{{amp, DocumentText{u"d"}}, host::SegmentPieces{amp, DocumentText{u""}, exact}},
      DocumentTag{DocumentTagKind::kStart, u"\x01", u"<x>"},
      DocumentTag{DocumentTagKind::kEnd, u"item", u""},
      DocumentText{u"long enough not to be stored inline"},
      DocumentText{u""},
      DocumentSegment{{}, std::nullopt},
  };
  const std::string bytes = host::WriteDocument(document);
  for (const bool keep : {true, false})
    EXPECT_EQ(ReadEvents(bytes, keep), document) << (keep ? "a consumer that copies" : "a consumer that takes");
}

// A large document is mapped, and merge lets the pages behind the reader go
// as it hears of its progress: the events stay whole, and a fault found
// late is still placed by the bytes before it, which the file gives back.
TEST(DocumentFileTest, AMappedDocumentReadsWholeWhileThePagesBehindTheReaderGo) {
  CBilingualDocument document{u"/a.exe", 1031, {}};
  for (int i = 0; i < 60000; ++i)
    document.events.push_back(DocumentSegment{{DocumentText{u"String " + std::u16string(20, u'x')}}, std::nullopt});
  const std::string bytes = host::WriteDocument(document);
  ASSERT_GT(bytes.size(), std::size_t{3} << 20);
  const std::filesystem::path folder = testsupport::FreshFolder("document-mapped");
  const std::string path = (folder / "big.vqd").string();
  const std::string damagedPath = (folder / "damaged.vqd").string();
  std::ofstream(path, std::ios::binary) << bytes;
  // The same document with its last event's closing tag misspelt.
  std::string damaged = bytes;
  const std::size_t last = damaged.rfind("</segment>");
  ASSERT_NE(last, std::string::npos);
  damaged.replace(last, 10, "</segmend>");
  std::ofstream(damagedPath, std::ios::binary) << damaged;

  std::optional<platform::ImageBytes> mapped = platform::MapWholeFile(path);
  ASSERT_TRUE(mapped);
  const std::span<const std::uint8_t> view = mapped->View();
  CBilingualDocument read;
  std::vector<std::size_t> progress;
  host::ReadDocumentEvents(
      std::string_view(reinterpret_cast<const char*>(view.data()), view.size()), path,
      [&](const CBilingualDocument& header) {
        read.sourcePath = header.sourcePath;
        read.targetLanguage = header.targetLanguage;
      },
      [&](host::DocumentEvent&& event) { read.events.push_back(std::move(event)); }, {},
      [&](std::size_t passed) {
        progress.push_back(passed);
        mapped->Forget(passed);
      });
  EXPECT_EQ(read, document);
  ASSERT_GE(progress.size(), 2u);
  for (std::size_t i = 0; i < progress.size(); ++i) {
    EXPECT_GE(progress[i] - (i == 0 ? 0 : progress[i - 1]), std::size_t{1} << 20) << i;
    EXPECT_LT(progress[i], bytes.size());
  }

  std::optional<platform::ImageBytes> damagedBytes = platform::MapWholeFile(damagedPath);
  ASSERT_TRUE(damagedBytes);
  const std::span<const std::uint8_t> damagedView = damagedBytes->View();
  const auto expectedLine = static_cast<std::uint64_t>(std::count(damaged.begin(), damaged.begin() + last, '\n') + 1);
  try {
    host::ReadDocumentEvents(
        std::string_view(reinterpret_cast<const char*>(damagedView.data()), damagedView.size()), damagedPath, nullptr,
        [](host::DocumentEvent&&) {}, {}, [&](std::size_t passed) { damagedBytes->Forget(passed); });
    ADD_FAILURE() << "a damaged document was read";
  } catch (const CDocumentError& error) {
    EXPECT_EQ(error.Line(), expectedLine) << error.what();
  }
}

TEST(DocumentFileTest, SavesAtomicallyAndLoadsBack) {
  const std::filesystem::path folder = testsupport::FreshFolder("document-save");
  const std::string path = (folder / "app.exe.vqd").string();
  const CBilingualDocument document = EveryKindOfEvent();
  host::SaveDocument(document, path);
  host::SaveDocument(document, path);  // replacing an existing file
  EXPECT_EQ(host::LoadDocument(path), document);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
      << "no temporary file is left behind";

  try {
    host::LoadDocument((folder / "missing.vqd").string());
    ADD_FAILURE() << "a missing file loaded";
  } catch (const CDocumentError& error) {
    EXPECT_EQ(error.Line(), 0u);
    EXPECT_TRUE(
        std::string(error.what()).starts_with((folder / "missing.vqd").string() + ": cannot read the document: "))
        << error.what();
  }
  EXPECT_THROW(host::SaveDocument(document, (folder / "no" / "such" / "folder.vqd").string()), CDocumentError);
}

}  // namespace
