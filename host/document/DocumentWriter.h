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
#include "host/document/EventRecords.h"
#include "platform/AtomicFile.h"

namespace host {

/// The document as the UTF-8 bytes of its .vqd file. A segment piece that
/// is a tag must be an inline tag (std::invalid_argument otherwise), as the
/// format allows nothing else there.
std::string WriteDocument(const CBilingualDocument& document);

/// Saves the document at `path` atomically: a reader sees the old file or
/// the new one, never a part. Throws CDocumentError when it cannot.
void SaveDocument(const CBilingualDocument& document, const std::string& path);

/// Bytes appended at the end through a raw pointer: a formatter makes room
/// for the most its records can take, once, then writes without checking
/// each byte. Only what is written is ever touched, and a buffer kept from
/// one chunk to the next is faulted in once.
class ByteBuffer {
 public:
  /// Room for `count` more bytes at the end; the caller writes into it and
  /// then says where it stopped (EndAt).
  char* Room(std::size_t count) {
    if (capacity_ - size_ < count) Grow(count);
    return bytes_.get() + size_;
  }
  /// The bytes now end at `end`, a place in the room last made.
  void EndAt(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }
  std::string_view View() const { return {bytes_.get(), size_}; }
  std::size_t Size() const { return size_; }
  void Clear() { size_ = 0; }
  /// Takes the first `count` bytes off, moving the rest to the front.
  void DropFront(std::size_t count);

 private:
  void Grow(std::size_t count);
  std::unique_ptr<char[]> bytes_;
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
  /// The same as Write of a tag or a text event, from its parts. (These
  /// and the segment's are inline: every event of a conversion passes
  /// here, and past a document's beginning an event is only copied.)
  void WriteTag(DocumentTagKind kind, std::u16string_view name, std::u16string_view text) {
    TakeRecord();
    if (formattingHere_) return WriteTagHere(kind, name, text);
    ClaimAhead();
    records::PutTagRecord(pending_, kind, name, text);
    if (pending_.Size() >= kChunkUnits) HandOver();
  }
  void WriteText(std::u16string_view text) {
    TakeRecord();
    if (formattingHere_) return WriteTextHere(text);
    ClaimAhead();
    records::PutTextRecord(pending_, text);
    if (pending_.Size() >= kChunkUnits) HandOver();
  }
  /// A segment without a target, written as its pieces arrive: Begin, then
  /// its text and inline tag pieces in order, then End.
  void BeginSegmentRecord() {
    TakeRecord();
    if (formattingHere_) return BeginSegmentHere();
    ClaimAhead();
    records::PutUnit(pending_, records::kSegmentRecord);
    segmentCountAt_ = pending_.Size();
    segmentPieces_ = 0;
    pending_.Extend(2);
  }
  void AddSegmentText(std::u16string_view text) {
    if (formattingHere_) return AddSegmentTextHere(text);
    ClaimAhead();
    records::PutTextRecord(pending_, text);
    ++segmentPieces_;
  }
  void AddSegmentInlineTag(std::u16string_view name, std::u16string_view text) {
    if (formattingHere_) return AddSegmentInlineTagHere(name, text);
    ClaimAhead();
    records::PutTagRecord(pending_, DocumentTagKind::kInline, name, text);
    ++segmentPieces_;
  }
  void EndSegmentRecord() {
    if (formattingHere_) return EndSegmentHere();
    // The piece count, known now, goes before the pieces; then "no target".
    records::CheckLength(segmentPieces_);
    records::PutLengthAt(pending_.Data() + segmentCountAt_, segmentPieces_);
    records::PutUnit(pending_, 0);
    if (pending_.Size() >= kChunkUnits) HandOver();
  }
  /// Ends the document and puts it in place.
  void Commit();

 private:
  // Past a document's beginning the formatting runs on threads of its own,
  // a chunk of event records at a time, so that taking an event costs the
  // caller only a copy. Every chunk costs the caller the wake-up of a
  // formatter: chunks of 2^17 units (256 KiB) took the 4,096-block
  // binary's extraction about 8% less CPU time than chunks of 2^15.
  static constexpr std::size_t kChunkUnits = 1 << 17;
  // What the last record of a chunk may add past kChunkUnits, mostly.
  static constexpr std::size_t kChunkSlack = 1 << 12;
  static constexpr std::size_t kQueuedChunks = 4;
  static constexpr std::size_t kFormatters = 2;
  // The events of a document's beginning are formatted on the caller's
  // thread as they come, without records: a document of up to about this
  // many record units never starts a thread (mshtml.dll's makes about
  // 62,000).
  static constexpr std::size_t kUnitsFormattedHere = 96 * 1024;
  // What is formatted here goes out in writes of whole multiples of this
  // many bytes, at offsets that are multiples of it: the file's page cache
  // then takes each write as a few large folios. Writes of a little more
  // than this, at any offset, took the kernel about a third longer.
  static constexpr std::size_t kFlushBytes = 1 << 15;
  static std::size_t FormatterCount();
  void HandOver();
  void TakeRecord() {
    if (failed_.load(std::memory_order_relaxed)) ThrowIfFailed();
  }
  // A chunk is reused after a formatter on another core has read it, so
  // each cache line the records come to is held there: a plain store to it
  // waits for the line, and the stores behind it stall the caller. Asking
  // for the line, to write it, a little ahead of the records hides that
  // wait (it took about a quarter off the caller's time on the 4,096-block
  // binary). Once an event: most records are shorter than a line.
  void ClaimAhead() {
    if (!claimAhead_) return;
#if defined(__x86_64__) || defined(__i386__)
    // PREFETCHW, asked for directly: __builtin_prefetch makes a read
    // prefetch of it unless built for a newer processor, and that did not
    // help. A hint: it never faults, past the buffer's end either.
    asm volatile("prefetchw %0" : : "m"(*(reinterpret_cast<const char*>(pending_.End()) + kClaimAheadBytes)));
#endif
  }
  static constexpr std::size_t kClaimAheadBytes = 2048;
  static bool CanClaimAhead();
  void Format();
  /// Formats the records left after the last chunk and the trailer on the
  /// caller's thread, and writes them.
  void FormatLast();
  // The events of a document's beginning, formatted as they come.
  void WriteTagHere(DocumentTagKind kind, std::u16string_view name, std::u16string_view text);
  void WriteTextHere(std::u16string_view text);
  void BeginSegmentHere();
  void AddSegmentTextHere(std::u16string_view text);
  void AddSegmentInlineTagHere(std::u16string_view name, std::u16string_view text);
  void EndSegmentHere();
  /// After an event formatted here, of `units` record units.
  void EndRecordHere(std::size_t units) {
    unitsFormattedHere_ += units;
    if (formatted_.Size() >= kFlushBytes || unitsFormattedHere_ >= kUnitsFormattedHere) FlushHere();
  }
  void FlushHere();
  void StopFormatter();
  void ThrowIfFailed();
  void WriteOut(std::string_view bytes);

  std::string path_;
  platform::AtomicFile::Flush flush_;
  std::optional<platform::AtomicFile> file_;
  RecordBuffer pending_;
  ByteBuffer formatted_;        // the caller's own formatting, kept between writes
  bool formattingHere_ = true;  // events are formatted as they come, not recorded
  bool claimAhead_ = false;     // asked once the records go to the formatters
  std::size_t unitsFormattedHere_ = 0;
  std::size_t segmentCountAt_ = 0;  // where the open segment's count goes
  std::size_t segmentPieces_ = 0;
  std::size_t segmentUnits_ = 0;  // the open segment's record units, when formatted here
  std::mutex mutex_;
  // Each waits for one thing, so that a change wakes only who waits for it.
  std::condition_variable work_;  // formatters, for a chunk (or the end)
  std::condition_variable room_;  // the caller, for room in the queue
  std::condition_variable turn_;  // formatters, for their chunk's turn to be written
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
