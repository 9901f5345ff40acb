// The group vocabulary and the successor table of the markup, and the two
// queries on them.
#include "labels/CMarkupStructureRules.h"

#include <algorithm>
#include <utility>

#include "labels/TagTests.h"

namespace markup {

namespace {

struct Row {
  const char* key;
  std::vector<std::string> values;
};

// The dialogs list has no end-tag names and no "edit" or "listbox": those
// controls carry no translatable text of their own. The version fields
// "companyname", "filedescription", "fileversion", "internalname" and
// "originalfilename" are not translated and belong to no group.
const Row kGroupVocabulary[] = {
    {"versioninfo",
     {"versioninfo", "comments", "legalcopyright", "productversion", "productname", "legaltrademarks", "/versioninfo",
      "/comments", "/legalcopyright", "/productversion", "/productname", "/legaltrademarks"}},
    {"stringtable", {"stringtable", "string", "/string", "/stringtable"}},
    {"menus",
     {"menus", "menu", "item", "/menus", "/menu", "/item", "shortcut", "/shortcut", "separator", "/separator"}},
    {"dialogs",
     {"dialogs", "dialog", "label", "caption", "items", "button", "groupbox", "combobox", "radiobutton", "item",
      "checkbox"}},
};

// "resources" opens the document and the groups follow in the order menus,
// dialogs, string tables, version information, each optional. "/resources",
// "/separator" and the untranslated version fields have no entry: nothing may
// follow them.
// What may follow the end of a dialog control: the next control or the end
// of the items.
const std::vector<std::string> kAfterControl = {"label",    "button",   "radiobutton", "checkbox",
                                                "groupbox", "combobox", "/items"};
const Row kSuccessorTable[] = {
    {"resources", {"dialogs", "menus", "stringtable", "versioninfo"}},
    {"menus", {"menu"}},
    {"/menus", {"dialogs", "/resources", "stringtable", "versioninfo"}},
    {"menu", {"menu", "item", "/menu"}},
    {"/menu", {"/menus", "menu", "item", "/menu"}},
    {"item", {"shortcut", "/item"}},
    {"/item", {"item", "/items", "separator", "/menu", "menu", "/combobox"}},
    {"separator", {"item", "separator", "/menu"}},
    {"shortcut", {"/shortcut"}},
    {"/shortcut", {"/item"}},
    {"dialogs", {"dialog"}},
    {"/dialogs", {"/resources", "stringtable", "versioninfo"}},
    {"dialog", {"caption", "items"}},
    {"/dialog", {"/dialogs", "dialog"}},
    {"caption", {"/caption"}},
    {"/caption", {"/dialog", "/groupbox", "items"}},
    {"items", {"label", "button", "radiobutton", "checkbox", "groupbox", "combobox", "item"}},
    {"/items", {"/dialog", "/combobox", "/groupbox"}},
    {"label", {"/label"}},
    {"/label", kAfterControl},
    {"button", {"/button"}},
    {"/button", kAfterControl},
    {"checkbox", {"/checkbox"}},
    {"/checkbox", kAfterControl},
    {"radiobutton", {"/radiobutton"}},
    {"/radiobutton", kAfterControl},
    {"combobox", {"items", "item"}},
    {"/combobox", kAfterControl},
    {"groupbox", {"caption", "items"}},
    {"/groupbox", kAfterControl},
    {"stringtable", {"string"}},
    {"string", {"/string"}},
    {"/string", {"string", "/stringtable"}},
    {"/stringtable", {"versioninfo", "/resources"}},
    {"versioninfo", {"comments", "legalcopyright", "productversion", "productname", "legaltrademarks"}},
    {"/versioninfo", {"/resources"}},
    {"comments", {"/comments"}},
    {"/comments", {"/resources", "legalcopyright", "productversion", "productname", "legaltrademarks", "/versioninfo"}},
    {"legalcopyright", {"/legalcopyright"}},
    {"/legalcopyright", {"/resources", "productversion", "productname", "legaltrademarks", "/versioninfo"}},
    {"productversion", {"/productversion"}},
    {"/productversion", {"/resources", "productname", "legaltrademarks", "/versioninfo"}},
    {"productname", {"/productname"}},
    {"/productname", {"/resources", "legaltrademarks", "/versioninfo"}},
    {"legaltrademarks", {"/legaltrademarks"}},
    {"/legaltrademarks", {"/resources", "/versioninfo"}},
};

template <std::size_t N>
void Fill(std::map<std::string, std::vector<std::string>>& table, const Row (&rows)[N]) {
  for (const Row& row : rows) {
    // A key inserted twice keeps its first list.
    table.try_emplace(row.key, row.values);
  }
}

bool ListHas(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

CMarkupStructureRules::CMarkupStructureRules() {
  Fill(vocabulary_, kGroupVocabulary);
  Fill(successors_, kSuccessorTable);
}

bool CMarkupStructureRules::IsTagOfGroup(std::string tagName, int groupCode) const {
  const auto group = vocabulary_.find(GroupTagName(groupCode));
  return group != vocabulary_.end() && ListHas(group->second, tagName);
}

bool CMarkupStructureRules::CanFollow(const std::string& currentKey, const std::string& previousKey) const {
  const auto entry = successors_.find(previousKey);
  return entry != successors_.end() && ListHas(entry->second, currentKey);
}

}  // namespace markup
