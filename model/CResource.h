// The model of one translatable resource: its identity fields as the image
// reader enumerates them. The kind classes derive from it and add what
// their binary formats hold.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "labels/CLabelPiece.h"

namespace model {

class CResourceVisitor;

/// The numeric Windows resource types of the five kinds that carry texts.
enum class ResourceKind : std::uint16_t {
  None = 0,
  Menu = 4,
  Dialog = 5,
  StringTable = 6,
  VersionInfo = 16,
  DialogInit = 240,
};

/// What a resource is looked up by: the numeric identifier, or its name.
using LookupName = std::variant<std::uint16_t, std::string>;

class CResource {
 public:
  virtual ~CResource() = default;

  /// The kind of the model, given by its class.
  virtual ResourceKind Kind() const = 0;
  /// Calls the visitor operation of the model's kind; the base does nothing.
  virtual int Accept(CResourceVisitor& visitor);
  /// A new start tag piece for the kind's group ("<stringtable>", ...).
  virtual std::shared_ptr<markup::CTagLabelPiece> GroupStartTag() const = 0;
  /// A new end tag piece for the kind's group.
  virtual std::shared_ptr<markup::CTagLabelPiece> GroupEndTag() const = 0;
  /// Fills this fresh model from translated pieces, taking its own from the
  /// front of `pieces`.
  virtual void LoadFromMarkup(markup::LabelPieceList& pieces) = 0;
  /// Takes over the label pieces of `translated`, a model of the same kind;
  /// the base does nothing.
  virtual void CopyTranslation(CResource& translated);
  /// As CopyTranslation, for a translated model that is let go right after:
  /// its pieces may be taken instead of shared.
  virtual void TakeTranslation(CResource& translated) { CopyTranslation(translated); }

  std::uint16_t language = 0;
  std::uint16_t targetLanguage = 0;  // set by backward conversion
  std::uint32_t codePage = 0;        // 0 when the system has none for the language
  std::string identifierText;        // decimal number or the name, trimmed
  std::uint32_t size = 0;            // size of the resource data in bytes
  LookupName lookupName = std::uint16_t{0};
  std::uint32_t firstOfKind = 0;
  std::uint32_t lastOfKind = 1;
  std::uint32_t firstOverall = 0;
  std::uint32_t lastOverall = 0;

 protected:
  CResource() = default;
};

}  // namespace model
