/*
 * Turns a menu template's bytes into nested HTML. MenuBody has ReadMenuTemplate build the tree of
 * entries, then writes the bar itself and hands the children of pop-up entries to PopupHtml.
 * PopupHtml and ItemHtml call each other down the tree, so the nesting of the divs follows that of
 * the menu. Texts are converted to UTF-8 before they are escaped, and the class names must match
 * the style and script in Page.cpp.
 */
#include "previewer/MenuPage.h"

#include "platform/CodePages.h"
#include "previewer/HtmlText.h"
#include "previewer/MenuTemplate.h"

namespace previewer {

namespace {

// Declared ahead because ItemHtml and PopupHtml call each other.
std::string PopupHtml(const std::vector<MenuEntry>& entries);

std::string EntryClasses(const MenuEntry& entry) {
  std::string classes;
  if (entry.grey) classes += " grey";
  if (entry.checked) classes += " checked";
  if (entry.isDefault) classes += " default";
  return classes;
}

std::string ItemHtml(const MenuEntry& entry) {
  if (entry.separator) return "<div class=\"separator\"></div>\n";
  const std::string text = platform::CodePages::ToUtf8(entry.text);
  // The part after a tab is the shortcut, shown at the right.
  const std::size_t tab = text.find('\t');
  // "Open\tCtrl+O" gives the label "Open" and the shortcut "Ctrl+O". Without a tab, find returns
  // npos and substr keeps the whole text as the label.
  const std::string label = text.substr(0, tab);
  const std::string shortcut = tab == std::string::npos ? "" : text.substr(tab + 1);
  std::string html = "<div class=\"item" + EntryClasses(entry) + "\"><span class=\"mark\">" +
                     (entry.checked ? "\u2713" : "") + "</span><span class=\"label\">" + LabelHtml(label) +
                     "</span><span class=\"shortcut\">" + Escape(shortcut) + "</span><span class=\"arrow\">" +
                     (entry.popup ? "\u25B8" : "") + "</span>";
  if (entry.popup) html += PopupHtml(entry.children);
  return html + "</div>\n";
}

std::string PopupHtml(const std::vector<MenuEntry>& entries) {
  std::string html = "<div class=\"popup\">\n";
  for (const MenuEntry& entry : entries) html += ItemHtml(entry);
  return html + "</div>\n";
}

}  // namespace

std::string MenuBody(const ResourceData& menu, const std::string& id) {
  const std::vector<MenuEntry> entries = ReadMenuTemplate(menu.bytes);
  std::string html = "<div class=\"menu-area\" id=\"menu\" data-menu=\"" + Escape(id) + "\">\n<div class=\"menubar\">\n";
  for (const MenuEntry& entry : entries) {
    const std::string text = platform::CodePages::ToUtf8(entry.text);
    // A right-justified entry and those after it stand at the bar's right.
    html += std::string("<div class=\"column") + (entry.rightJustify ? " right" : "") +
            "\"><div class=\"bar-item" + EntryClasses(entry) + "\">" + LabelHtml(text) + "</div>";
    if (entry.popup) html += PopupHtml(entry.children);
    html += "</div>\n";
  }
  return html + "</div>\n</div>\n";
}

}  // namespace previewer
