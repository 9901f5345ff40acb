// The check that a translated document belongs to the binary it is merged
// into: its source side (every tag, every text, every segment's source) must
// be what extraction of the binary gives now. The writer pairs markup and
// resources by position only, so a document of another binary, of another
// version of it, or with an edited source text would otherwise put its
// translations on the wrong texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/document/CBilingualDocument.h"

namespace cli {

class CSourceCheck {
 public:
  /// `expected`: the events extraction of `binary` gives; `document` names
  /// the document and `bytes` are its bytes, to place a difference.
  CSourceCheck(std::vector<host::DocumentEvent> expected, std::string binary, std::string document,
               std::string_view bytes);

  /// Compares the document's next event, read at `offset`; a JobError at
  /// the first difference.
  void Compare(const host::DocumentEvent& event, std::size_t offset);
  /// The document has ended; a JobError when the binary gives more.
  void Finish(std::size_t offset);

 private:
  [[noreturn]] void Fail(std::size_t offset, const std::string& documentHas, const std::string& binaryHas) const;
  // Follows the tags of the binary's markup to name the resource of each event.
  void Track(const host::DocumentEvent& event);

  std::vector<host::DocumentEvent> expected_;
  std::size_t next_ = 0;
  std::string binary_, document_;
  std::string_view bytes_;
  std::size_t depth_ = 0;
  std::u16string resource_;
};

}  // namespace cli
