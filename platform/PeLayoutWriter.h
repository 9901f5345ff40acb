// Places a rebuilt resource section into a copy of a PE file: the final
// step of a resource update. It decides where the resources go, moves what
// has to move and makes every header field and file pointer follow.
//
// Placement policy, in this order:
//   InPlace        the new tree fits from the directory's start to the end
//                  of the resource section's raw data (and below the next
//                  section's address): the raw size and the layout stay,
//                  the rest of the raw data is zero padding, the virtual
//                  size never shrinks;
//   Grown          the resource section is followed (in address and file
//                  order) by nothing or only by the base relocation section:
//                  it grows, and the relocations move behind it (the loader
//                  finds them through data directory 5 alone);
//   NewSection     otherwise the tree goes into a new section ".rsrc" at the
//                  end of the image, which needs room for one more section
//                  header before the first section's raw data.
// The bytes from the resource directory's start to the end of its section
// are taken to belong to the resources; bytes before it are kept. Sections
// that code may address never move. Data after the last section (the COFF
// symbol and string table, an overlay) is kept and moved as a whole, except
// a certificate table, which the change invalidates: it is removed and its
// directory entry cleared. A CheckSum that was set is recomputed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/LastError.h"
#include "platform/ResourceSectionBuilder.h"
#include "platform/ResourceTable.h"

namespace platform {

class AtomicFile;
class PeImage;

class PeLayoutWriter {
 public:
  enum class Placement { Unchanged, InPlace, Grown, NewSection };

  struct Failure {
    DWORD code = kErrorSuccess;
    std::string text;  ///< what could not be done, with the offset concerned
  };

  /// `image` must outlive the writer.
  explicit PeLayoutWriter(const PeImage& image);
  ~PeLayoutWriter();
  PeLayoutWriter(const PeLayoutWriter&) = delete;
  PeLayoutWriter& operator=(const PeLayoutWriter&) = delete;

  /// Decides where `table`'s resources go and how every header field and
  /// file pointer changes, without writing anything; false with `failure`
  /// set when they cannot be placed. `table` must outlive the writer.
  bool Place(const ResourceTable& table, ResourceLayoutStyle style, Failure& failure);

  /// Writes the placed file to `out` front to back: the kept and moved
  /// ranges straight from the image, the resource section from the table,
  /// and a CheckSum that was set last, into the header already written.
  /// The file is never held whole. False with the last error set.
  bool WriteTo(AtomicFile& out);

  /// Where the last successful Place put the resources.
  Placement placement() const noexcept { return placement_; }

  /// The PE checksum of `file` (16-bit one's complement sum of the file with
  /// the CheckSum field at `checkSumOffset` taken as zero, plus the length).
  static std::uint32_t Checksum(std::span<const std::uint8_t> file, std::uint64_t checkSumOffset);

 private:
  class Assembler;

  const PeImage& image_;
  std::unique_ptr<Assembler> plan_;
  Placement placement_ = Placement::Unchanged;
};

}  // namespace platform
