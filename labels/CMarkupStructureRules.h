// The structure rules of the markup: which tag names belong to which
// resource group, and which tag may directly follow which. The tag checks
// before backward conversion and in the verification plug-in walk a tag
// sequence against them; forward conversion emits markup that obeys them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace markup {

class CMarkupStructureRules {
 public:
  /// Tag names (narrow) by group name.
  using GroupVocabulary = std::map<std::string, std::vector<std::string>>;
  /// Keys that may follow, by the key of the tag before them. A key is a
  /// bare tag name, with a leading "/" for an end tag (see GetTagKey).
  using SuccessorTable = std::map<std::string, std::vector<std::string>>;

  /// Builds the group vocabulary and then the successor table; both stay
  /// unchanged for the object's lifetime.
  CMarkupStructureRules();

  /// True when `tagName` is one of the names of the group with `groupCode`
  /// (1 menus, 2 dialogs, 3 string tables, 4 version information); false for
  /// code 0 and any code above 4. Exact, case-sensitive comparison.
  bool IsTagOfGroup(std::string tagName, int groupCode) const;

  /// True when a tag with key `currentKey` may directly follow one with key
  /// `previousKey`; false when nothing may follow `previousKey` (it has no
  /// entry, like "/resources"). Exact, case-sensitive comparison.
  bool CanFollow(const std::string& currentKey, const std::string& previousKey) const;

  const GroupVocabulary& Vocabulary() const { return vocabulary_; }
  const SuccessorTable& Successors() const { return successors_; }

 private:
  GroupVocabulary vocabulary_;
  SuccessorTable successors_;
};

}  // namespace markup
