// Version image → version information resource data: the layout read from
// the source (VersionImage.h), with new values patched into its String
// entries and the lengths of every changed block recomputed.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "model/CResourceBuffer.h"
#include "model/versioninfo/VersionImage.h"

namespace model {

/// A rebuilt block whose length no longer fits its 16-bit length field.
class VersionTooLongError : public std::length_error {
 public:
  using std::length_error::length_error;
};

class CVersionInfoWriter {
 public:
  /// `newValues` maps a normalised key ("productname", ...) to the value the
  /// first String entry of that key gets; empty values change nothing.
  CVersionInfoWriter(const VersionImage& image, const std::map<std::u16string, std::u16string>& newValues)
      : image_(image), newValues_(newValues) {}

  /// Writes the resource data into `out`, which must be empty (blocks are
  /// aligned relative to its start): the root block, StringFileInfo
  /// before VarFileInfo whatever the source order, then any other children
  /// of the root as read. Raises VersionTooLongError when a block outgrows
  /// 65535 bytes.
  void Write(CResourceBuffer& out);

 private:
  const std::u16string* NewValueOf(const VersionString& string);
  void WriteString(CResourceBuffer& out, const VersionString& string);
  void WriteStringTable(CResourceBuffer& out, const VersionStringTable& table);
  void WriteStringFileInfo(CResourceBuffer& out, const VersionStringFileInfo& info);
  void WriteVar(CResourceBuffer& out, const VersionVar& var);
  void WriteVarFileInfo(CResourceBuffer& out, const VersionVarFileInfo& info);

  const VersionImage& image_;
  const std::map<std::u16string, std::u16string>& newValues_;
  /// Keys already patched: only the first entry of a key takes its value.
  std::map<std::u16string, bool> patched_;
};

}  // namespace model
