// The segment identifiers, made from the document's structure tags as they
// open and close:
//
//   string:ID:text                         a string table entry
//   dialog:RES:caption                     a dialog's caption
//   dialog:RES:control:ID:text             a control's text (ID its id)
//   dialog:RES:control:nth-N:...           the Nth control without an id
//   dialog:RES:control:ID:caption          a group box's caption
//   dialog:RES:control:ID:item-N           the Nth initial entry of a list
//   menu:RES:item:ID:text | :shortcut      a menu item with a command id
//   menu:RES:item:at-P-Q:text              an item without one, by the
//                                          positions of its pop-ups and its own
//   versioninfo:FIELD                      a version information field
//
// RES is the resource identifier, with every character other than ASCII
// letters, digits, "_" and "-" written as "." and four hex digits, so that
// an identifier is an XML name token. A second segment that would have an
// identifier already given gets ":copy-2" appended (":copy-3", ...).
#include "exchange/SegmentLocator.h"

#include <map>

#include "platform/CodePages.h"

namespace exchange {

namespace {

using host::DocumentTag;
using host::DocumentTagKind;

// The merge's limits on one label, in UTF-16 units: a longer translation
// is refused.
constexpr std::size_t kStringLimit = 4096;
constexpr std::size_t kMenuItemLimit = 256;
constexpr std::size_t kVersionValueLimit = 300;
constexpr std::size_t kDialogLabelLimit = 256;
constexpr std::size_t kDialogItemLimit = 32767;

constexpr const char* kControlClasses[] = {"groupbox", "button",  "checkbox", "radiobutton",
                                           "edit",     "label",   "listbox",  "combobox"};

bool IsControlClass(const std::string& name) {
  for (const char* c : kControlClasses)
    if (name == c) return true;
  return false;
}

// The value of ` NAME="..."` in a tag's text; for the resource identifier,
// the only attribute of its tag, everything up to the last quote, since a
// resource name may hold quotes of its own.
std::optional<std::u16string> Attribute(std::u16string_view tag, std::u16string_view name, bool last = false) {
  const std::u16string key = u" " + std::u16string(name) + u"=\"";
  const std::size_t at = tag.find(key);
  if (at == std::u16string_view::npos) return std::nullopt;
  const std::size_t from = at + key.size();
  const std::size_t to = last ? tag.rfind(u'"') : tag.find(u'"', from);
  if (to == std::u16string_view::npos || to < from) return std::nullopt;
  return std::u16string(tag.substr(from, to - from));
}

std::optional<int> NumberAttribute(std::u16string_view tag, std::u16string_view name) {
  const auto value = Attribute(tag, name);
  if (!value || value->empty() || value->size() > 9) return std::nullopt;
  int n = 0;
  for (char16_t c : *value) {
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + (c - u'0');
  }
  return n;
}

std::string NamePart(std::u16string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char16_t c : name) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-') {
      out += static_cast<char>(c);
    } else {
      out += '.';
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    }
  }
  return out.empty() ? "." : out;
}

// One open element and what its children count.
struct Frame {
  std::string name;
  // The identifier of the element, when it names a segment's place; empty
  // for elements that add nothing (groups, <items>).
  std::string path;
  // The segment directly inside ends the identifier here (":caption"),
  // rather than with ":text".
  bool leaf = false;
  // A control: its class and size.
  bool control = false;
  std::optional<int> width, height;
  // Counters of the children: controls without an id (dialog), initial
  // entries (control), items (menu level).
  int idlessControls = 0;
  int entries = 0;
  int items = 0;
  // A menu level: the positions of the pop-ups above it.
  std::string positions;
};

class CSegmentLocator {
 public:
  explicit CSegmentLocator(std::vector<SegmentPlace>& places) : places_(places) {}

  void Tag(const DocumentTag& tag) {
    if (tag.kind == DocumentTagKind::kStart) {
      Open(platform::CodePages::ToUtf8(tag.name), tag.text);
    } else if (tag.kind == DocumentTagKind::kEnd && !open_.empty()) {
      open_.pop_back();
    }
  }

  void Segment(std::size_t event) {
    SegmentPlace place;
    place.event = event;
    place.kind = kind_;
    std::string id;
    for (const Frame& frame : open_) {
      if (frame.path.empty()) continue;
      if (!id.empty()) id += ':';
      id += frame.path;
    }
    const Frame* inner = open_.empty() ? nullptr : &open_.back();
    if (inner && !inner->leaf) id += ":text";
    if (id.empty()) id = "other";
    const int copy = ++given_[id];
    if (copy > 1) id += ":copy-" + std::to_string(copy);
    place.id = std::move(id);
    if (inner) place.element = inner->name;
    if (const Frame* control = Nearest([](const Frame& f) { return f.control; })) {
      place.controlClass = control->name;
      place.width = control->width;
      place.height = control->height;
    }
    switch (kind_) {
      case ResourceKind::kString: place.lengthLimit = kStringLimit; break;
      case ResourceKind::kMenu: place.lengthLimit = kMenuItemLimit; break;
      case ResourceKind::kVersionInfo: place.lengthLimit = kVersionValueLimit; break;
      case ResourceKind::kDialog: place.lengthLimit = place.element == "item" ? kDialogItemLimit : kDialogLabelLimit; break;
      default: break;
    }
    places_.push_back(std::move(place));
  }

 private:
  Frame* Parent() { return open_.empty() ? nullptr : &open_.back(); }

  Frame* Nearest(bool (*test)(const Frame&)) {
    for (auto frame = open_.rbegin(); frame != open_.rend(); ++frame)
      if (test(*frame)) return &*frame;
    return nullptr;
  }

  void Open(const std::string& name, std::u16string_view text) {
    Frame frame;
    frame.name = name;
    Frame* parent = Parent();
    if (name == "menus") kind_ = ResourceKind::kMenu;
    else if (name == "dialogs") kind_ = ResourceKind::kDialog;
    else if (name == "stringtable") kind_ = ResourceKind::kString;
    else if (name == "versioninfo") kind_ = ResourceKind::kVersionInfo;
    else if (name == "string") {
      frame.path = "string:" + NamePart(Attribute(text, u"id").value_or(u""));
    } else if (name == "dialog") {
      frame.path = "dialog:" + NamePart(Attribute(text, u"id", true).value_or(u""));
      lastControl_.clear();
    } else if (name == "caption") {
      frame.path = "caption";
      frame.leaf = true;
    } else if (name == "shortcut") {
      frame.path = "shortcut";
      frame.leaf = true;
    } else if (kind_ == ResourceKind::kDialog && IsControlClass(name)) {
      OpenControl(frame, text);
    } else if (kind_ == ResourceKind::kDialog && name == "item") {
      if (Frame* control = Nearest([](const Frame& f) { return f.control; }))
        frame.path = "item-" + std::to_string(++control->entries);
      frame.leaf = true;
    } else if (kind_ == ResourceKind::kMenu && name == "menu") {
      if (parent && parent->name == "menu") {
        // A pop-up's items follow its own item, which has just closed.
        frame.positions = parent->positions + "-" + std::to_string(parent->items);
      } else {
        frame.path = "menu:" + NamePart(Attribute(text, u"id", true).value_or(u""));
      }
    } else if (kind_ == ResourceKind::kMenu && name == "item") {
      if (parent && parent->name == "menu") {
        const int position = ++parent->items;
        if (const auto id = Attribute(text, u"id"))
          frame.path = "item:" + NamePart(*id);
        else
          frame.path = "item:at" + parent->positions + "-" + std::to_string(position);
      }
    } else if (kind_ == ResourceKind::kVersionInfo) {
      frame.path = "versioninfo:" + name;
      frame.leaf = true;
    }
    open_.push_back(std::move(frame));
  }

  void OpenControl(Frame& frame, std::u16string_view text) {
    frame.control = true;
    frame.width = NumberAttribute(text, u"width");
    frame.height = NumberAttribute(text, u"height");
    Frame* dialog = Nearest([](const Frame& f) { return f.name == "dialog"; });
    if (const auto id = Attribute(text, u"id")) {
      frame.path = "control:" + NamePart(*id);
    } else if (dialog) {
      // A list's entries repeat its start tag in an element of their own:
      // the same control, not the next one without an id.
      if (text != lastControl_) ++dialog->idlessControls;
      frame.path = "control:nth-" + std::to_string(dialog->idlessControls);
    }
    lastControl_ = text;
  }

  std::vector<SegmentPlace>& places_;
  std::vector<Frame> open_;
  ResourceKind kind_ = ResourceKind::kOther;
  std::u16string lastControl_;
  std::map<std::string, int> given_;
};

}  // namespace

const char* ResourceKindName(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::kString: return "string";
    case ResourceKind::kDialog: return "dialog";
    case ResourceKind::kMenu: return "menu";
    case ResourceKind::kVersionInfo: return "versioninfo";
    case ResourceKind::kOther: break;
  }
  return "other";
}

bool HasHotkeys(ResourceKind kind) {
  return kind == ResourceKind::kDialog || kind == ResourceKind::kMenu;
}

std::vector<SegmentPlace> LocateSegments(const host::CBilingualDocument& document) {
  std::vector<SegmentPlace> places;
  CSegmentLocator locator(places);
  for (std::size_t i = 0; i < document.events.size(); ++i) {
    const host::DocumentEvent& event = document.events[i];
    if (const auto* tag = std::get_if<DocumentTag>(&event))
      locator.Tag(*tag);
    else if (std::holds_alternative<host::DocumentSegment>(event))
      locator.Segment(i);
  }
  return places;
}

}  // namespace exchange
