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
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/ResourceSectionBuilder.h"
#include "platform/ResourceTable.h"

namespace platform {

class PeImage;

class PeLayoutWriter {
 public:
  enum class Placement { Unchanged, InPlace, Grown, NewSection };

  struct Failure {
    DWORD code = kErrorSuccess;
    std::string text;  ///< what could not be done, with the offset concerned
  };

  /// `image` must outlive the writer.
  explicit PeLayoutWriter(const PeImage& image) : image_(image) {}

  /// The file with `table` as its resources, or nothing with `failure` set.
  std::optional<std::vector<std::uint8_t>> Write(const ResourceTable& table, ResourceLayoutStyle style,
                                                 Failure& failure);

  /// Where the last successful Write put the resources.
  Placement placement() const noexcept { return placement_; }

  /// The PE checksum of `file` (16-bit one's complement sum of the file with
  /// the CheckSum field at `checkSumOffset` taken as zero, plus the length).
  static std::uint32_t Checksum(std::span<const std::uint8_t> file, std::uint64_t checkSumOffset);

 private:
  const PeImage& image_;
  Placement placement_ = Placement::Unchanged;
};

}  // namespace platform
