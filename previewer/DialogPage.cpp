#include "previewer/DialogPage.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "model/dialogs/CDialogTemplateReader.h"
#include "model/dlginit/CDlgInitTable.h"
#include "platform/CodePages.h"
#include "previewer/HtmlText.h"

namespace previewer {

namespace {

using platform::CodePages;

constexpr std::uint32_t kWsDisabled = 0x08000000;
constexpr std::uint32_t kDsSetFont = 0x00000040;

// Button styles (the low four bits).
enum ButtonStyle : std::uint32_t {
  kBsPushButton = 0,
  kBsDefPushButton = 1,
  kBsCheckBox = 2,
  kBsAutoCheckBox = 3,
  kBsRadioButton = 4,
  kBs3State = 5,
  kBsAuto3State = 6,
  kBsGroupBox = 7,
  kBsAutoRadioButton = 9,
};

// Static styles (the low five bits) and the prefix switch.
enum StaticStyle : std::uint32_t {
  kSsLeft = 0,
  kSsCenter = 1,
  kSsRight = 2,
  kSsIcon = 3,
  kSsSimple = 0x0B,
  kSsLeftNoWordWrap = 0x0C,
};
constexpr std::uint32_t kSsNoPrefix = 0x80;

// A font that metrics-compatible free fonts stand in for where the named
// one is missing; the browser takes the first installed.
struct FontStandIn {
  const char* name;
  const char* standIns;
};
constexpr FontStandIn kStandIns[] = {
    {"ms shell dlg", "Tahoma, \"Wine Tahoma\", \"DejaVu Sans\""},
    {"ms shell dlg 2", "Tahoma, \"Wine Tahoma\", \"DejaVu Sans\""},
    {"ms sans serif", "\"Microsoft Sans Serif\", Tahoma, \"Wine Tahoma\", \"DejaVu Sans\""},
    {"tahoma", "\"Wine Tahoma\", \"DejaVu Sans\""},
    {"arial", "\"Liberation Sans\", Arimo"},
    {"times new roman", "\"Liberation Serif\", Tinos"},
    {"courier new", "\"Liberation Mono\", Cousine"},
    {"segoe ui", "Selawik, \"Liberation Sans\", \"DejaVu Sans\""},
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string FontFamily(const std::string& typeface) {
  std::string family = "\"" + typeface + "\"";
  for (const FontStandIn& font : kStandIns)
    if (Lower(typeface) == font.name) return family + ", " + font.standIns + ", sans-serif";
  return family + ", \"DejaVu Sans\", sans-serif";
}

std::uint16_t ClassOf(const model::DialogControl& control) {
  if (!control.className) return control.classOrdinal;
  const std::string name = Lower(CodePages::ToUtf8(*control.className));
  static const std::pair<const char*, std::uint16_t> kNames[] = {
      {"button", model::kClassButton},   {"edit", model::kClassEdit},           {"static", model::kClassStatic},
      {"listbox", model::kClassListBox}, {"scrollbar", model::kClassScrollBar}, {"combobox", model::kClassComboBox},
  };
  for (const auto& [known, ordinal] : kNames)
    if (name == known) return ordinal;
  return 0;
}

// How a control is drawn and whether its text is measured against it.
struct ControlLook {
  std::string classes;
  const char* measure = nullptr;  // "line", "wrap" or none
  int inset = 0;                  // pixels of the width the text cannot use
  bool prefix = true;
};

ControlLook LookOf(const model::DialogControl& control) {
  const std::uint32_t style = control.style;
  switch (ClassOf(control)) {
    case model::kClassButton:
      switch (style & 0x0F) {
        case kBsPushButton: return {"push", "line", 4};
        case kBsDefPushButton: return {"push default", "line", 6};
        case kBsCheckBox:
        case kBsAutoCheckBox:
        case kBs3State:
        case kBsAuto3State: return {"check", "line", 16};
        case kBsRadioButton:
        case kBsAutoRadioButton: return {"radio", "line", 16};
        case kBsGroupBox: return {"group", "line", 20};
        default: return {"box", nullptr};
      }
    case model::kClassEdit: return {"edit", nullptr};
    case model::kClassStatic: {
      const std::uint32_t type = style & 0x1F;
      const bool prefix = (style & kSsNoPrefix) == 0;
      switch (type) {
        case kSsLeft: return {"label", "wrap", 0, prefix};
        case kSsCenter: return {"label center", "wrap", 0, prefix};
        case kSsRight: return {"label right", "wrap", 0, prefix};
        case kSsSimple:
        case kSsLeftNoWordWrap: return {"label nowrap", "line", 0, prefix};
        case kSsIcon: return {"box icon", nullptr};
        default: return {"box frame", nullptr};  // rectangles, frames, bitmaps, etched lines
      }
    }
    case model::kClassListBox: return {"list", nullptr};
    case model::kClassComboBox: return {"combo", nullptr};
    default: return {"box", nullptr};
  }
}

std::string Dlu(int x, int y, int w, int h) {
  return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
}

// The items are narrow texts in the code page of their resource.
std::string ItemsHtml(const std::vector<std::string>& items, std::uint32_t codePage) {
  std::string html;
  for (const std::string& item : items)
    html += "<div>" + Escape(CodePages::ToUtf8(CodePages::ToWide(codePage, item).value_or(u"?"))) + "</div>";
  return html;
}

std::string ClassName(const model::DialogControl& control) {
  if (control.className) return CodePages::ToUtf8(*control.className);
  return "class " + std::to_string(control.classOrdinal);
}

}  // namespace

std::string DialogBody(const ResourceData& dialog, const std::optional<ResourceData>& dialogInit,
                       const std::string& id) {
  model::CDialogTemplateReader reader(dialog.bytes);
  const model::DialogTemplateHeader header = reader.ReadTemplateHeader();
  std::vector<model::DialogControl> controls;
  for (std::uint16_t i = 0; i < header.controlCount; ++i) controls.push_back(reader.ReadControlEntry());

  model::CDlgInitTable init;
  std::uint32_t initCodePage = 1252;
  if (dialogInit) {
    init.Parse(dialogInit->bytes);
    if (CodePages::IsValidCodePage(dialogInit->codePage)) initCodePage = dialogInit->codePage;
  }

  const bool hasFont = (header.style & kDsSetFont) != 0;
  const std::string typeface = hasFont ? CodePages::ToUtf8(header.typeface) : "MS Shell Dlg";
  const int points = hasFont && header.pointSize > 0 ? header.pointSize : 8;
  // The system makes the font -MulDiv(points, 96, 72) pixels high at 96 dpi.
  const int pixels = (points * 96 + 36) / 72;
  std::string font = "font-family: " + Escape(FontFamily(typeface)) + "; font-size: " + std::to_string(pixels) + "px;";
  if (header.weight >= 600) font += " font-weight: bold;";
  if (header.italic) font += " font-style: italic;";

  std::string html = "<div class=\"window\" id=\"window\" data-dialog=\"" + Escape(id) + "\" data-font=\"" +
                     Escape(typeface) + "\" data-points=\"" + std::to_string(points) + "\">\n";
  html += "<div class=\"caption\">" + Escape(header.title ? CodePages::ToUtf8(*header.title) : "") + "</div>\n";
  html += "<div class=\"client\" id=\"client\" style=\"" + font + "\" data-dlu=\"" +
          Dlu(0, 0, header.width, header.height) + "\">\n";
  for (const model::DialogControl& control : controls) {
    // Hidden controls are not drawn, as the system would not show them.
    if ((control.style & model::kWsVisible) == 0) continue;
    ControlLook look = LookOf(control);
    if (control.style & kWsDisabled) look.classes += " disabled";
    const std::string text = control.title ? CodePages::ToUtf8(*control.title) : "";
    const std::string plain = PlainLabel(text, look.prefix);
    std::string inner;
    if (look.classes.starts_with("box")) {
      inner = Escape(control.title ? text : ClassName(control));
      if (!control.title && control.titleOrdinal) inner = "icon " + std::to_string(control.titleOrdinal);
    } else if (look.classes.starts_with("list")) {
      inner = ItemsHtml(init.Items(control.id), initCodePage);
    } else if (look.classes.starts_with("combo") && !init.Items(control.id).empty()) {
      // A closed combo box shows its first item; its list opens under the pointer.
      inner = ItemsHtml({init.Items(control.id).front()}, initCodePage);
    } else {
      inner = "<span>" + LabelHtml(text, look.prefix) + "</span>";
    }
    const std::string name = "control " + std::to_string(control.id);
    html += "<div class=\"control " + look.classes + "\" data-id=\"" + std::to_string(control.id) + "\" data-name=\"" +
            Escape(name) + "\" data-text=\"" + Escape(plain) + "\" data-dlu=\"" +
            Dlu(control.x, control.y, control.width, control.height) + "\"";
    if (look.measure) html += std::string(" data-measure=\"") + look.measure + "\"";
    if (look.inset) html += " data-inset=\"" + std::to_string(look.inset) + "\"";
    html += "><div class=\"t\">" + inner + "</div>";
    if (look.classes.starts_with("combo")) html += "<div class=\"items\">" + ItemsHtml(init.Items(control.id), initCodePage) + "</div>";
    html += "</div>\n";
  }
  html += "</div>\n</div>\n";
  html += "<h2>Texts that need more room</h2>\n<p id=\"too-long-summary\"></p>\n"
          "<ul class=\"too-long-list\" id=\"too-long\"></ul>\n";
  return html;
}

}  // namespace previewer
