// The .vqd writer. Texts are written so that a conforming XML reader gives
// back the same UTF-16 units: markup characters as entities; tab, line feed
// and carriage return as character references (so line-end normalisation
// cannot touch them and every event stays on one line); units XML cannot
// carry at all (other C0 controls, U+FFFE, U+FFFF, unpaired surrogates) as
// <c u="XXXX"/> elements inside the text.
#include "host/document/DocumentWriter.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <stdexcept>

#include "host/document/CDocumentError.h"
#include "host/document/DocumentFormat.h"
#include "host/document/EventRecords.h"
#include "host/document/Utf8.h"
#include "platform/BackgroundThread.h"
#include "platform/FileSystem.h"

namespace host {

namespace {

using namespace std::string_view_literals;

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// A unit XML 1.0 cannot carry, not even as a character reference.
bool IsUnrepresentable(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

std::string Hex4(char16_t c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
  return buffer;
}

// Walks `text` as characters: a surrogate pair is one character, every
// other unit one of its own. `emit(codePoint, unit, representable)`.
template <class Emit>
void ForEachCharacter(std::u16string_view text, Emit emit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      emit(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), c, true);
      ++i;
    } else {
      emit(c, c, !IsUnrepresentable(c) && !IsHighSurrogate(c) && !IsLowSurrogate(c));
    }
  }
}

// Printable ASCII other than the three markup characters goes out as it is.
// Appends units known to be ASCII, without a temporary string.
void AppendAscii(std::string& out, std::u16string_view units) {
  const std::size_t at = out.size();
  out.resize(at + units.size());
  char* to = out.data() + at;
  for (char16_t unit : units) *to++ = static_cast<char>(unit);
}

bool IsPlainAscii(char16_t c) {
  return c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&';
}

void AppendContent(std::string& out, std::u16string_view text) {
  // Runs of plain ASCII go out at once; the markup characters and the
  // layout controls, which every tag and indent holds, are handled in line;
  // only the rest is walked as characters.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t plain = i;
    while (plain < text.size() && IsPlainAscii(text[plain])) ++plain;
    AppendAscii(out, text.substr(i, plain - i));
    i = plain;
    if (i == text.size()) break;
    switch (text[i]) {
      case u'<':
        out += "&lt;"sv;
        ++i;
        continue;
      case u'>':
        out += "&gt;"sv;
        ++i;
        continue;
      case u'&':
        out += "&amp;"sv;
        ++i;
        continue;
      case u'\t':
        out += "&#x9;"sv;
        ++i;
        continue;
      case u'\n':
        out += "&#xA;"sv;
        ++i;
        continue;
      case u'\r':
        out += "&#xD;"sv;
        ++i;
        continue;
      default: break;
    }
    // One character (a surrogate pair, or a unit of its own).
    const std::size_t length = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    ForEachCharacter(text.substr(i, length), [&](char32_t c, char16_t unit, bool representable) {
      if (!representable)
        out += "<c u=\"" + Hex4(unit) + "\"/>";
      else
        AppendUtf8(out, c);
    });
    i += length;
  }
}

// ` name="value"`, and ` name-utf16="..."` beside it when the value holds
// units an attribute cannot carry.
void AppendAttribute(std::string& out, std::string_view name, std::u16string_view value) {
  bool exact = true;
  out += ' ';
  out += name;
  out += "=\""sv;
  std::size_t plain = 0;
  while (plain < value.size() && IsPlainAscii(value[plain]) && value[plain] != '"') ++plain;
  AppendAscii(out, value.substr(0, plain));
  ForEachCharacter(value.substr(plain), [&](char32_t c, char16_t, bool representable) {
    if (!representable) {
      exact = false;
      AppendUtf8(out, 0xFFFD);
      return;
    }
    switch (c) {
      case '<': out += "&lt;"sv; break;
      case '>': out += "&gt;"sv; break;
      case '&': out += "&amp;"sv; break;
      case '"': out += "&quot;"sv; break;
      case '\t': out += "&#x9;"sv; break;
      case '\n': out += "&#xA;"sv; break;
      case '\r': out += "&#xD;"sv; break;
      default: AppendUtf8(out, c);
    }
  });
  out += '"';
  if (exact) {
    return;
  }
  out += ' ';
  out += name;
  out += format::kUnitsSuffix;
  out += "=\""sv;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (i > 0) {
      out += ' ';
    }
    out += Hex4(value[i]);
  }
  out += '"';
}

void AppendTag(std::string& out, DocumentTagKind kind, std::u16string_view name, std::u16string_view text) {
  // The kind is one of four plain words: no escaping to do.
  out += "<tag "sv;
  out += format::kKindAttribute;
  out += "=\""sv;
  out += TagKindName(kind);
  out += '"';
  AppendAttribute(out, format::kNameAttribute, name);
  out += '>';
  AppendContent(out, text);
  out += "</tag>"sv;
}

void AppendText(std::string& out, std::u16string_view text) {
  out += "<text>"sv;
  AppendContent(out, text);
  out += "</text>"sv;
}

using namespace records;

void AppendRecordPiece(std::string& out, RecordReader& records) {
  if (records.Unit() == kTextRecord) {
    AppendText(out, records.Units());
    return;
  }
  const auto kind = static_cast<DocumentTagKind>(records.Unit());
  const std::u16string_view name = records.Units();
  AppendTag(out, kind, name, records.Units());
}

void AppendRecordPieces(std::string& out, std::string_view element, RecordReader& records) {
  out += '<';
  out += element;
  out += '>';
  for (std::size_t count = records.Length(); count > 0; --count) AppendRecordPiece(out, records);
  out += "</"sv;
  out += element;
  out += '>';
}

// Formats one record as the line of its event.
void AppendRecord(std::string& out, RecordReader& records) {
  if (records.Peek() != kSegmentRecord) {
    AppendRecordPiece(out, records);
  } else {
    records.Unit();
    out += "<segment>"sv;
    AppendRecordPieces(out, format::kSourceElement, records);
    if (records.Unit() != 0) AppendRecordPieces(out, format::kTargetElement, records);
    out += "</segment>"sv;
  }
  out += '\n';
}

}  // namespace

void AppendDocumentHeader(std::string& out, std::u16string_view sourcePath,
                          std::optional<std::int32_t> targetLanguage) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document xmlns=\""sv;
  out += format::kNamespace;
  out += '"';
  AppendAttribute(out, format::kSourceAttribute, sourcePath);
  if (targetLanguage) {
    out += ' ';
    out += format::kTargetLanguageAttribute;
    out += "=\"" + std::to_string(*targetLanguage) + "\"";
  }
  out += ">\n"sv;
}

void AppendDocumentEvent(std::string& out, const DocumentEvent& event) {
  // The same records the file writer's thread formats.
  RecordBuffer record;
  PutEvent(record, event);
  RecordReader records(record.View());
  AppendRecord(out, records);
}

void AppendDocumentTrailer(std::string& out) {
  out += "</document>\n"sv;
}

std::string WriteDocument(const CBilingualDocument& document) {
  std::string out;
  AppendDocumentHeader(out, document.sourcePath, document.targetLanguage);
  for (const DocumentEvent& event : document.events) AppendDocumentEvent(out, event);
  AppendDocumentTrailer(out);
  return out;
}

void SaveDocument(const CBilingualDocument& document, const std::string& path) {
  CDocumentFileWriter writer(path, document.sourcePath, document.targetLanguage);
  for (const DocumentEvent& event : document.events) writer.Write(event);
  writer.Commit();
}

CDocumentFileWriter::CDocumentFileWriter(std::string path, std::u16string_view sourcePath,
                                         std::optional<std::int32_t> targetLanguage, platform::AtomicFile::Flush flush)
    : path_(std::move(path)), flush_(flush), file_(platform::AtomicFile::CreateBeside(path_)) {
  if (!file_) throw CDocumentError::ForLastError(path_, "create the document");
  // A chunk's records and their formatting get their room at once rather
  // than by doubling, which copied them and faulted in twice the memory.
  // Only what is filled is ever touched.
  pending_.Reserve(kChunkUnits + kChunkSlack);
  formatted_.reserve(kFormattedReserve);
  AppendDocumentHeader(formatted_, sourcePath, targetLanguage);
  WriteOut(formatted_);
}

CDocumentFileWriter::~CDocumentFileWriter() {
  StopFormatter();
}

void CDocumentFileWriter::StopFormatter() {
  if (formatters_.empty()) return;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& formatter : formatters_) formatter.join();
  formatters_.clear();
}

void CDocumentFileWriter::ThrowIfFailed() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

void CDocumentFileWriter::Write(const DocumentEvent& event) {
  TakeRecord();
  PutEvent(pending_, event);
  if (pending_.Size() >= kChunkUnits) HandOver();
}

void CDocumentFileWriter::WriteTag(DocumentTagKind kind, std::u16string_view name, std::u16string_view text) {
  TakeRecord();
  PutTagRecord(pending_, kind, name, text);
  if (pending_.Size() >= kChunkUnits) HandOver();
}

void CDocumentFileWriter::WriteText(std::u16string_view text) {
  TakeRecord();
  PutTextRecord(pending_, text);
  if (pending_.Size() >= kChunkUnits) HandOver();
}

void RecordBuffer::Grow(std::size_t count) {
  // At least doubled: a writer's chunks, reused, stop growing soon.
  const std::size_t wanted = std::max({size_ + count, capacity_ * 2, std::size_t{256}});
  auto units = std::make_unique_for_overwrite<char16_t[]>(wanted);
  if (size_ > 0) std::char_traits<char16_t>::copy(units.get(), units_.get(), size_);
  units_ = std::move(units);
  capacity_ = wanted;
}

void CDocumentFileWriter::BeginSegmentRecord() {
  TakeRecord();
  PutUnit(pending_, kSegmentRecord);
  segmentCountAt_ = pending_.Size();
  segmentPieces_ = 0;
  pending_.Extend(2);
}

void CDocumentFileWriter::AddSegmentText(std::u16string_view text) {
  PutTextRecord(pending_, text);
  ++segmentPieces_;
}

void CDocumentFileWriter::AddSegmentInlineTag(std::u16string_view name, std::u16string_view text) {
  PutTagRecord(pending_, DocumentTagKind::kInline, name, text);
  ++segmentPieces_;
}

void CDocumentFileWriter::EndSegmentRecord() {
  // The piece count, known now, goes before the pieces; then "no target".
  CheckLength(segmentPieces_);
  PutLengthAt(pending_.Data() + segmentCountAt_, segmentPieces_);
  PutUnit(pending_, 0);
  if (pending_.Size() >= kChunkUnits) HandOver();
}

std::size_t CDocumentFileWriter::FormatterCount() {
  // Formatting costs more than taking the events: two threads keep up
  // with the caller, each with a chunk of its own. A third only made the
  // hand-overs wake more threads (the 4,096-block binary's extraction took
  // about 10% longer with three).
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 2 ? 1 : std::min<std::size_t>(cores - 2, kFormatters);
}

void CDocumentFileWriter::HandOver() {
  // The first chunk is formatted here, on the caller's thread: a small
  // document is done sooner than threads would start, and they would add
  // their own stacks and heaps to it. The threads take over after it: the
  // caller's thread is the one every event passes, and formatting more
  // chunks here only made a large document's extraction wait for it.
  if (formatters_.empty() && nextChunk_ < kChunksFormattedHere) {
    FormatHere();
    ++nextChunk_;
    ++written_;
    return;
  }
  if (formatters_.empty()) {
    const std::size_t count = FormatterCount();
    for (std::size_t i = 0; i < count; ++i) formatters_.emplace_back([this] { Format(); });
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // A bounded queue: formatters that fall behind hold the caller back
  // instead of letting the queue take the whole document.
  changed_.wait(lock, [this] { return queue_.size() < kQueuedChunks || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  queue_.push_back(Chunk{nextChunk_++, std::move(pending_)});
  if (!spare_.empty()) {
    pending_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    // A new chunk, as the first: its room at once, not by doubling.
    pending_.Reserve(kChunkUnits + kChunkSlack);
  }
  pending_.Clear();
  lock.unlock();
  changed_.notify_all();
}

void CDocumentFileWriter::Format() {
  // Chunks are formatted side by side and written in the order they were
  // handed over: each formatter waits for its chunk's turn to write.
  platform::MarkAsBackgroundThread();
  std::string out;
  out.reserve(kFormattedReserve);
  for (;;) {
    Chunk chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || closing_ || failure_; });
      if (queue_.empty() || failure_) return;
      chunk = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    try {
      out.clear();
      RecordReader records(chunk.units.View());
      while (!records.AtEnd()) AppendRecord(out, records);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return written_ == chunk.number || failure_; });
        if (failure_) return;
      }
      // Only the chunk whose turn it is writes; the others wait above.
      WriteOut(out);
    } catch (...) {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!failure_) failure_ = std::current_exception();
      failed_.store(true);
      queue_.clear();
      changed_.notify_all();
      return;
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++written_;
      if (spare_.size() < kQueuedChunks) spare_.push_back(std::move(chunk.units));
    }
    changed_.notify_all();
  }
}

void CDocumentFileWriter::FormatHere(bool last) {
  formatted_.clear();
  RecordReader records(pending_.View());
  while (!records.AtEnd()) AppendRecord(formatted_, records);
  pending_.Clear();
  if (last) AppendDocumentTrailer(formatted_);
  WriteOut(formatted_);
}

void CDocumentFileWriter::WriteOut(std::string_view bytes) {
  if (!file_->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
    throw CDocumentError::ForLastError(path_, "write the document");
}

void CDocumentFileWriter::Commit() {
  StopFormatter();
  ThrowIfFailed();
  // What is left after the last full chunk.
  FormatHere(true);
  if (!file_->Commit(0644, platform::AtomicFile::Existing::Replace, flush_))
    throw CDocumentError::ForLastError(path_, "write the document");
}

}  // namespace host
