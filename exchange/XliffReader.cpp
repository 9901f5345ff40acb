// Reading the targets of an XLIFF 2.0 or 1.2 file back, as CAT tools write
// it: inline markup (<mrk>, <pc>, <g>) around text is read through, a unit
// split into several segments is joined, modules, notes and attributes of
// other namespaces are passed over.
#include <algorithm>

#include "exchange/CExchangeError.h"
#include "exchange/LabelText.h"
#include "exchange/Xliff.h"
#include "exchange/XmlTree.h"
#include "platform/CodePages.h"

namespace exchange {

namespace {

// Carries the targets of an XLIFF tree into the import. The root's namespace fixes the version,
// the walk goes down to the units, and each unit is looked up in the document by its id. Source
// and target are flattened to runs; the source must equal the document's and the target must keep
// its codes before anything is filled in. The codes of the unit at hand are shared state: they
// have to be listed before inline content is read, since placeholders are resolved by number
// against them.
constexpr std::string_view kNamespace20 = "urn:oasis:names:tc:xliff:document:2.0";
constexpr std::string_view kNamespace12 = "urn:oasis:names:tc:xliff:document:1.2";
// Must stay the same text as the subState the writer puts out, or review marks are lost on the way
// back.
constexpr std::u16string_view kReviewSubState = u"quorvane:review";

// Plain conversion without XML escaping, unlike the writer's function of the same name.
std::string Utf8(std::u16string_view text) {
  return platform::CodePages::ToUtf8(text);
}

// Inline elements whose content is text of the label.
bool IsWrapper(const std::string& name) {
  return name == "mrk" || name == "pc" || name == "g";
}

// Keeps references to the tree, the file name and the import, so all three must outlive it.
class CXliffReader {
 public:
  CXliffReader(const XmlElement& root, const std::string& fileName, CTranslationImport& import)
      : root_(root), fileName_(fileName), import_(import) {}

  void Read() {
    if (root_.name != "xliff" || (root_.namespaceUri != kNamespace20 && root_.namespaceUri != kNamespace12))
      throw CExchangeError(fileName_ + ": not an XLIFF 2.0 or 1.2 file: the root is <" + root_.name + "> in \"" + root_.namespaceUri +
                           "\"");
    v20_ = root_.namespaceUri == kNamespace20;
    Walk(root_);
  }

 private:
  // Units stand in <file>, <body> and any depth of <group>.
  void Walk(const XmlElement& element) {
    for (const auto& child : element.children) {
      const auto* inner = std::get_if<std::unique_ptr<XmlElement>>(&child);
      // An element of another namespace is skipped with everything below it.
      if (!inner || (*inner)->namespaceUri != root_.namespaceUri) continue;
      const std::string& name = (*inner)->name;
      if (name == (v20_ ? "unit" : "trans-unit"))
        Unit(**inner);
      else if (name == "file" || name == "body" || name == "group")
        Walk(**inner);
    }
  }

  struct Side {
    LabelRuns runs;
    bool present = false;
  };

  void Unit(const XmlElement& unit) {
    const std::string id = Utf8(unit.Attribute("id").value_or(u""));
    const auto found = import_.Find(id);
    // A unit whose id the document does not know is passed over without an error.
    if (!found) return;
    // Refilled for each unit before Collect runs, because Code() indexes it. Runs of text, code A,
    // text, code B give {A, B}, so <ph id="2"> stands for B.
    codes_.clear();
    for (const LabelRun& run : ToRuns(found->segment->source, found->place->kind))
      if (run.code) codes_.push_back(run.text);
    Side source, target;
    bool review = false;
    if (v20_) {
      for (const auto& child : unit.children) {
        const auto* part = std::get_if<std::unique_ptr<XmlElement>>(&child);
        if (!part || ((*part)->name != "segment" && (*part)->name != "ignorable")) continue;
        // All parts append to the same runs: segments "Open " and "file" end up as the single text
        // "Open file".
        Collect(**part, "source", id, source);
        Collect(**part, "target", id, target);
        if ((*part)->Attribute("subState") == kReviewSubState) review = true;
      }
    } else {
      Collect(unit, "source", id, source);
      Collect(unit, "target", id, target);
      for (const XmlElement* element : unit.Children("target")) {
        const std::u16string state = element->Attribute("state").value_or(u"");
        // The prefix also takes in the other review states of XLIFF 1.2, such as
        // "needs-review-l10n".
        if (state.starts_with(u"needs-review")) review = true;
      }
    }
    if (source.runs != ToRuns(found->segment->source, found->place->kind))
      import_.Refuse(unit.line, id, "its source is not the document's: the file was made from another document");
    // An untranslated unit leaves the import as it is, but only after its source has been checked.
    if (!target.present || Empty(target.runs)) return;
    CheckCodes(unit.line, id, target.runs);
    import_.Fill(id, FromRuns(target.runs, found->place->kind), review);
  }

  // A single blank or a lone code already counts as content; a list without runs is empty.
  static bool Empty(const LabelRuns& runs) {
    return std::all_of(runs.begin(), runs.end(), [](const LabelRun& run) { return !run.code && run.text.empty(); });
  }

  // The target holds each code of the source exactly once.
  void CheckCodes(std::uint64_t line, const std::string& id, const LabelRuns& runs) {
    // Sorted copies make the order of codes free, while codes_ itself keeps the source's order for
    // the numbering. Source {A, B} against target {B, B} reports that A is lacking and B repeated.
    std::vector<std::u16string> source = codes_, target;
    for (const LabelRun& run : runs)
      if (run.code) target.push_back(run.text);
    std::sort(source.begin(), source.end());
    std::sort(target.begin(), target.end());
    if (source == target) return;
    std::vector<std::u16string> missing, extra;
    std::set_difference(source.begin(), source.end(), target.begin(), target.end(), std::back_inserter(missing));
    std::set_difference(target.begin(), target.end(), source.begin(), source.end(), std::back_inserter(extra));
    std::string problem = "the target does not keep the codes of the source:";
    for (const auto& code : missing) problem += " lacks " + Utf8(code) + ";";
    for (const auto& code : extra) problem += " repeats or adds " + Utf8(code) + ";";
    // Takes off the last semicolon; lists that differ leave at least one entry, so there is one.
    problem.pop_back();
    import_.Refuse(line, id, problem);
  }

  // Appends the runs of `parent`'s child elements named `name`.
  void Collect(const XmlElement& parent, const char* name, const std::string& id, Side& side) {
    for (const XmlElement* element : parent.Children(name)) {
      side.present = true;
      Inline(*element, id, side.runs);
    }
  }

  // Joins neighbouring texts into one run, so that the borders of segments and wrappers do not
  // show when the source is compared.
  void AppendText(LabelRuns& runs, std::u16string_view text) {
    if (runs.empty() || runs.back().code) runs.push_back(LabelRun{false, {}});
    runs.back().text += text;
  }

  void Inline(const XmlElement& element, const std::string& id, LabelRuns& runs) {
    for (const auto& child : element.children) {
      if (const auto* text = std::get_if<std::u16string>(&child)) {
        AppendText(runs, *text);
        continue;
      }
      const XmlElement& inner = *std::get<std::unique_ptr<XmlElement>>(child);
      if (inner.namespaceUri != root_.namespaceUri) continue;
      if (IsWrapper(inner.name)) {
        Inline(inner, id, runs);
      } else if (inner.name == "ph" || inner.name == "x") {
        // Only the id counts. The content of a 1.2 <ph>, where the writer repeats the code's text,
        // is not read, or the code would appear twice.
        runs.push_back(LabelRun{true, Code(inner, id)});
      } else if (inner.name == "cp") {
        const std::u16string hex = inner.Attribute("hex").value_or(u"");
        // The hex digits become one UTF-16 unit: "001F" gives 0x1F. Without any digits std::stoul
        // throws std::invalid_argument, which ReadXliff turns into its own error.
        AppendText(runs, std::u16string(1, static_cast<char16_t>(std::stoul(Utf8(hex.empty() ? u"0" : hex), nullptr, 16))));
      }
      // Other codes (paired codes and markers of a tool's own) carry no text of ours.
    }
  }

  std::u16string Code(const XmlElement& ph, const std::string& id) {
    const std::string number = Utf8(ph.Attribute("id").value_or(u""));
    std::size_t n = 0;
    for (char c : number) {
      // Testing n before it grows keeps a long number from overflowing. With two codes, "100"
      // reaches 10 after two digits and is dropped to 0 at the third.
      if (c < '0' || c > '9' || n > codes_.size()) {
        n = 0;
        break;
      }
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    // An absent or empty id also ends as 0. The index below relies on Refuse not returning.
    if (n == 0 || n > codes_.size())
      import_.Refuse(ph.line, id, "<ph id=\"" + number + "\"> is no code of the unit's source");
    return codes_[n - 1];
  }

  const XmlElement& root_;
  const std::string& fileName_;
  CTranslationImport& import_;
  bool v20_ = false;
  std::vector<std::u16string> codes_;
};

}  // namespace

void ReadXliff(std::string_view bytes, const std::string& fileName, CTranslationImport& import) {
  const std::unique_ptr<XmlElement> root = ReadXmlTree(bytes, fileName);
  try {
    CXliffReader(*root, fileName, import).Read();
  } catch (const std::invalid_argument&) {
    throw CExchangeError(fileName + ": a <cp> whose hex is no number");
  }
}

}  // namespace exchange
