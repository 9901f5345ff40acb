// The writer of the bilingual document: the model becomes a .vqd file, one
// event element per line, with every UTF-16 unit kept (see
// docs/document-format.md for the escapes).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/document/CBilingualDocument.h"
#include "platform/AtomicFile.h"

namespace host {

/// The document as the UTF-8 bytes of its .vqd file. A segment piece that
/// is a tag must be an inline tag (std::invalid_argument otherwise), as the
/// format allows nothing else there.
std::string WriteDocument(const CBilingualDocument& document);

/// Saves the document at `path` atomically: a reader sees the old file or
/// the new one, never a part. Throws CDocumentError when it cannot.
void SaveDocument(const CBilingualDocument& document, const std::string& path);

/// Units appended at the end without being cleared first: the records of
/// the events a file writer has taken and not yet formatted.
class RecordBuffer {
 public:
  RecordBuffer() = default;
  RecordBuffer(RecordBuffer&& other) noexcept
      : units_(std::move(other.units_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  RecordBuffer& operator=(RecordBuffer&& other) noexcept {
    units_ = std::move(other.units_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  /// Room for `count` more units at the end, to be written by the caller.
  char16_t* Extend(std::size_t count) {
    if (capacity_ - size_ < count) Grow(count);
    char16_t* at = units_.get() + size_;
    size_ += count;
    return at;
  }
  /// Room for `count` units in all, so that filling up to that many does
  /// not move them.
  void Reserve(std::size_t count) {
    if (capacity_ < count) Grow(count - size_);
  }
  char16_t* Data() { return units_.get(); }
  std::size_t Size() const { return size_; }
  std::u16string_view View() const { return {units_.get(), size_}; }
  void Clear() { size_ = 0; }

 private:
  void Grow(std::size_t count);
  std::unique_ptr<char16_t[]> units_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

/// Writes a document event by event, as it arrives, so that a large
/// document is never held whole: into a temporary file beside `path` that
/// replaces it on Commit, and is removed when the writer goes uncommitted.
/// Throws CDocumentError when the file cannot be created or written.
/// The rename on Commit alone keeps a reader, or a conversion killed
/// midway, from ever seeing a part; `flush` says whether the file also goes
/// to disk first, so that it survives a crash of the machine.
class CDocumentFileWriter {
 public:
  CDocumentFileWriter(std::string path, std::u16string_view sourcePath, std::optional<std::int32_t> targetLanguage,
                      platform::AtomicFile::Flush flush = platform::AtomicFile::Flush::Yes);
  ~CDocumentFileWriter();
  CDocumentFileWriter(const CDocumentFileWriter&) = delete;
  CDocumentFileWriter& operator=(const CDocumentFileWriter&) = delete;

  void Write(const DocumentEvent& event);
  /// The same as Write of a tag or a text event, from its parts.
  void WriteTag(DocumentTagKind kind, std::u16string_view name, std::u16string_view text);
  void WriteText(std::u16string_view text);
  /// A segment without a target, written as its pieces arrive: Begin, then
  /// its text and inline tag pieces in order, then End.
  void BeginSegmentRecord();
  void AddSegmentText(std::u16string_view text);
  void AddSegmentInlineTag(std::u16string_view name, std::u16string_view text);
  void EndSegmentRecord();
  /// Ends the document and puts it in place.
  void Commit();

 private:
  // Past the first chunks the formatting runs on threads of its own, a
  // chunk of events at a time, so that taking an event costs the caller
  // only a copy.
  static constexpr std::size_t kChunkUnits = 1 << 15;
  // What the last record of a chunk may add past kChunkUnits, mostly.
  static constexpr std::size_t kChunkSlack = 1 << 12;
  // A chunk's formatting: its markup outgrows its UTF-16 records.
  static constexpr std::size_t kFormattedReserve = 4 * kChunkUnits;
  static constexpr std::size_t kQueuedChunks = 4;
  static constexpr std::size_t kFormatters = 2;
  static constexpr std::size_t kChunksFormattedHere = 1;
  static std::size_t FormatterCount();
  void HandOver();
  void TakeRecord() {
    if (failed_.load(std::memory_order_relaxed)) ThrowIfFailed();
  }
  void Format();
  /// Formats the pending chunk on the caller's thread and writes it.
  void FormatHere(bool last = false);
  void StopFormatter();
  void ThrowIfFailed();
  void WriteOut(std::string_view bytes);

  std::string path_;
  platform::AtomicFile::Flush flush_;
  std::optional<platform::AtomicFile> file_;
  RecordBuffer pending_;
  std::string formatted_;           // the caller's own formatting, kept between chunks
  std::size_t segmentCountAt_ = 0;  // where the open segment's count goes
  std::size_t segmentPieces_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  struct Chunk {
    std::size_t number = 0;  // in the order of hand-over
    RecordBuffer units;
  };
  std::deque<Chunk> queue_;
  std::size_t nextChunk_ = 0;  // the number the next chunk handed over gets
  std::size_t written_ = 0;    // the chunks written so far, in order
  std::vector<RecordBuffer> spare_;
  bool closing_ = false;
  std::exception_ptr failure_;
  std::atomic<bool> failed_{false};
  std::vector<std::thread> formatters_;
};

}  // namespace host
