// The .vqd writer. Texts are written so that a conforming XML reader gives
// back the same UTF-16 units: markup characters as entities; tab, line feed
// and carriage return as character references (so line-end normalisation
// cannot touch them and every event stays on one line); units XML cannot
// carry at all (other C0 controls, U+FFFE, U+FFFF, unpaired surrogates) as
// <c u="XXXX"/> elements inside the text.
#include "host/document/DocumentWriter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "host/document/CDocumentError.h"
#include "host/document/DocumentFormat.h"
#include "host/document/EventRecords.h"
#include "platform/FileSystem.h"

namespace host {

namespace {

using namespace records;

// The most bytes one unit of a record becomes: a unit XML cannot carry is
// written as <c u="XXXX"/>. Every other form of a unit is shorter (an
// attribute's unit, as a reference and again in hex, takes at most 11), and
// a record's own units (kind, lengths) stand for more than the fixed markup
// around their texts, so that a record never takes more bytes than
// kMostBytesPerUnit times its units.
constexpr std::size_t kMostBytesPerUnit = 13;

// The units of the records the events would make (see EventRecords.h),
// which pay for their formatting as kMostBytesPerUnit says.
std::size_t TagRecordUnits(std::u16string_view name, std::u16string_view text) {
  CheckLength(name.size());
  CheckLength(text.size());
  return 6 + name.size() + text.size();
}
std::size_t TextRecordUnits(std::u16string_view text) {
  CheckLength(text.size());
  return 3 + text.size();
}
// A segment's own units: its mark, its piece count and "no target".
constexpr std::size_t kSegmentRecordUnits = 4;

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// A unit XML 1.0 cannot carry, not even as a character reference.
bool IsUnrepresentable(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// Printable ASCII other than the three markup characters goes out as it is.
bool IsPlainAscii(char16_t c) {
  return c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&';
}

// The writers below put bytes at `to`, in room made for them before, and
// return the end of what they put.
template <std::size_t N>
char* Put(char* to, const char (&literal)[N]) {
  std::memcpy(to, literal, N - 1);
  return to + (N - 1);
}

char* Put(char* to, std::string_view bytes) {
  std::memcpy(to, bytes.data(), bytes.size());
  return to + bytes.size();
}

char* PutHex4(char* to, char16_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  to[0] = kDigits[(c >> 12) & 0xF];
  to[1] = kDigits[(c >> 8) & 0xF];
  to[2] = kDigits[(c >> 4) & 0xF];
  to[3] = kDigits[c & 0xF];
  return to + 4;
}

char* PutUtf8(char* to, char32_t c) {
  if (c < 0x80) {
    *to++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *to++ = static_cast<char>(0xC0 | (c >> 6));
    *to++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *to++ = static_cast<char>(0xE0 | (c >> 12));
    *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *to++ = static_cast<char>(0xF0 | (c >> 18));
    *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return to;
}

// The code point of the surrogate pair at `at`, whose second unit is known
// to be there.
char32_t PairAt(const char16_t* at) {
  return 0x10000 + ((char32_t(at[0]) - 0xD800) << 10) + (char32_t(at[1]) - 0xDC00);
}

bool StartsPair(const char16_t* at, const char16_t* end) {
  return IsHighSurrogate(at[0]) && end - at > 1 && IsLowSurrogate(at[1]);
}

#if defined(__SSE2__)
// Of the 16 units at `at`, which are plain ASCII: bit i for unit i.
unsigned PlainMask16(const char16_t* at) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
  // 0x20..0x7E is what stays 0 when the unit less 0x20 (wrapping) has 0x5E
  // taken off with saturation.
  const __m128i base = _mm_set1_epi16(0x20);
  const __m128i span = _mm_set1_epi16(0x5E);
  auto plain = [&](__m128i units) {
    const __m128i inRange = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, base), span), _mm_setzero_si128());
    const __m128i markup = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('<')), _mm_cmpeq_epi16(units, _mm_set1_epi16('>'))),
        _mm_cmpeq_epi16(units, _mm_set1_epi16('&')));
    return _mm_andnot_si128(markup, inRange);
  };
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(plain(low), plain(high))));
}

// The 16 units at `at` as bytes (exact for ASCII).
void Put16(char* to, const char16_t* at) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(low, high));
}
#endif

// One character of element content that is not plain ASCII, from `at`,
// which it advances past it.
char* PutContentCharacter(char* to, const char16_t*& at, const char16_t* end) {
  const char16_t c = *at;
  switch (c) {
    case u'<': ++at; return Put(to, "&lt;");
    case u'>': ++at; return Put(to, "&gt;");
    case u'&': ++at; return Put(to, "&amp;");
    case u'\t': ++at; return Put(to, "&#x9;");
    case u'\n': ++at; return Put(to, "&#xA;");
    case u'\r': ++at; return Put(to, "&#xD;");
    default: break;
  }
  if (StartsPair(at, end)) {
    to = PutUtf8(to, PairAt(at));
    at += 2;
    return to;
  }
  ++at;
  if (IsUnrepresentable(c) || IsSurrogate(c)) {
    to = Put(to, "<c u=\"");
    to = PutHex4(to, c);
    return Put(to, "\"/>");
  }
  return PutUtf8(to, c);
}

char* PutContent(char* to, std::u16string_view text) {
  // Runs of plain ASCII go out at once, 16 units at a time where there are
  // as many; only the rest is looked at one character at a time.
  const char16_t* at = text.data();
  const char16_t* const end = at + text.size();
  while (at != end) {
#if defined(__SSE2__)
    while (end - at >= 16) {
      const unsigned plain = PlainMask16(at);
      // All 16 bytes go out; those past the plain run are written over
      // next, within the room the 16 units have.
      Put16(to, at);
      if (plain == 0xFFFF) {
        at += 16;
        to += 16;
        continue;
      }
      const unsigned run = static_cast<unsigned>(__builtin_ctz(~plain));
      at += run;
      to += run;
      break;
    }
#endif
    while (at != end && IsPlainAscii(*at)) *to++ = static_cast<char>(*at++);
    if (at == end) break;
    to = PutContentCharacter(to, at, end);
  }
  return to;
}

// ` name="value"`, and ` name-utf16="..."` beside it when the value holds
// units an attribute cannot carry.
char* PutAttribute(char* to, std::string_view name, std::u16string_view value) {
  *to++ = ' ';
  to = Put(to, name);
  to = Put(to, "=\"");
  bool exact = true;
  const char16_t* at = value.data();
  const char16_t* const end = at + value.size();
  while (at != end) {
    const char16_t c = *at;
    if (IsPlainAscii(c) && c != u'"') {
      *to++ = static_cast<char>(c);
      ++at;
      continue;
    }
    switch (c) {
      case u'<':
        to = Put(to, "&lt;");
        ++at;
        continue;
      case u'>':
        to = Put(to, "&gt;");
        ++at;
        continue;
      case u'&':
        to = Put(to, "&amp;");
        ++at;
        continue;
      case u'"':
        to = Put(to, "&quot;");
        ++at;
        continue;
      case u'\t':
        to = Put(to, "&#x9;");
        ++at;
        continue;
      case u'\n':
        to = Put(to, "&#xA;");
        ++at;
        continue;
      case u'\r':
        to = Put(to, "&#xD;");
        ++at;
        continue;
      default: break;
    }
    if (StartsPair(at, end)) {
      to = PutUtf8(to, PairAt(at));
      at += 2;
      continue;
    }
    ++at;
    if (IsUnrepresentable(c) || IsSurrogate(c)) {
      exact = false;
      to = PutUtf8(to, 0xFFFD);
    } else {
      to = PutUtf8(to, c);
    }
  }
  *to++ = '"';
  if (exact) return to;
  *to++ = ' ';
  to = Put(to, name);
  to = Put(to, format::kUnitsSuffix);
  to = Put(to, "=\"");
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (i > 0) *to++ = ' ';
    to = PutHex4(to, value[i]);
  }
  *to++ = '"';
  return to;
}

char* PutTagKind(char* to, DocumentTagKind kind) {
  // As TagKindName words them, without measuring the word.
  switch (kind) {
    case DocumentTagKind::kStart: return Put(to, "start");
    case DocumentTagKind::kEnd: return Put(to, "end");
    case DocumentTagKind::kInline: return Put(to, "inline");
    default: return Put(to, "standalone");
  }
}

char* PutTag(char* to, DocumentTagKind kind, std::u16string_view name, std::u16string_view text) {
  // The kind is one of four plain words: no escaping to do.
  to = Put(to, "<tag ");
  to = Put(to, format::kKindAttribute);
  to = Put(to, "=\"");
  to = PutTagKind(to, kind);
  *to++ = '"';
  to = PutAttribute(to, format::kNameAttribute, name);
  *to++ = '>';
  to = PutContent(to, text);
  return Put(to, "</tag>");
}

char* PutText(char* to, std::u16string_view text) {
  to = Put(to, "<text>");
  to = PutContent(to, text);
  return Put(to, "</text>");
}

char* PutRecordPiece(char* to, RecordReader& records) {
  if (records.Unit() == kTextRecord) return PutText(to, records.Units());
  const auto kind = static_cast<DocumentTagKind>(records.Unit());
  const std::u16string_view name = records.Units();
  return PutTag(to, kind, name, records.Units());
}

char* PutRecordPieces(char* to, std::string_view element, RecordReader& records) {
  *to++ = '<';
  to = Put(to, element);
  *to++ = '>';
  for (std::size_t count = records.Length(); count > 0; --count) to = PutRecordPiece(to, records);
  to = Put(to, "</");
  to = Put(to, element);
  *to++ = '>';
  return to;
}

// The markup around the pieces of a segment without a target, for one
// formatted as its pieces come.
constexpr std::size_t kSegmentMarkupBytes = 32 + format::kSourceElement.size();
char* PutSegmentStart(char* to) {
  to = Put(to, "<segment><");
  to = Put(to, format::kSourceElement);
  *to++ = '>';
  return to;
}
char* PutSegmentEnd(char* to) {
  to = Put(to, "</");
  to = Put(to, format::kSourceElement);
  return Put(to, "></segment>\n");
}

// Formats one record as the line of its event.
char* PutRecord(char* to, RecordReader& records) {
  if (records.Peek() != kSegmentRecord) {
    to = PutRecordPiece(to, records);
  } else {
    records.Unit();
    to = Put(to, "<segment>");
    to = PutRecordPieces(to, format::kSourceElement, records);
    if (records.Unit() != 0) to = PutRecordPieces(to, format::kTargetElement, records);
    to = Put(to, "</segment>");
  }
  *to++ = '\n';
  return to;
}

// Formats whole records, the lines of their events, at the end of `out`.
void FormatRecords(ByteBuffer& out, std::u16string_view units) {
  // The room for the most the records can take, made once.
  char* to = out.Room(units.size() * kMostBytesPerUnit);
  RecordReader records(units);
  while (!records.AtEnd()) to = PutRecord(to, records);
  out.EndAt(to);
}

void AppendBytes(ByteBuffer& out, std::string_view bytes) {
  out.EndAt(Put(out.Room(bytes.size()), bytes));
}

void AppendDocumentHeader(ByteBuffer& out, std::u16string_view sourcePath, std::optional<std::int32_t> targetLanguage) {
  AppendBytes(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document xmlns=\"");
  AppendBytes(out, format::kNamespace);
  AppendBytes(out, "\"");
  char* to = out.Room(sourcePath.size() * kMostBytesPerUnit + 2 * format::kSourceAttribute.size() + 32);
  out.EndAt(PutAttribute(to, format::kSourceAttribute, sourcePath));
  if (targetLanguage) {
    AppendBytes(out, " ");
    AppendBytes(out, format::kTargetLanguageAttribute);
    AppendBytes(out, "=\"" + std::to_string(*targetLanguage) + "\"");
  }
  AppendBytes(out, ">\n");
}

void AppendDocumentTrailer(ByteBuffer& out) {
  AppendBytes(out, "</document>\n");
}

}  // namespace

void ByteBuffer::Grow(std::size_t count) {
  const std::size_t wanted = std::max({size_ + count, capacity_ * 2, std::size_t{256}});
  auto bytes = std::make_unique_for_overwrite<char[]>(wanted);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = wanted;
}

void ByteBuffer::DropFront(std::size_t count) {
  std::memmove(bytes_.get(), bytes_.get() + count, size_ - count);
  size_ -= count;
}

std::string WriteDocument(const CBilingualDocument& document) {
  ByteBuffer out;
  AppendDocumentHeader(out, document.sourcePath, document.targetLanguage);
  // The same records the file writer formats.
  RecordBuffer record;
  for (const DocumentEvent& event : document.events) {
    record.Clear();
    PutEvent(record, event);
    FormatRecords(out, record.View());
  }
  AppendDocumentTrailer(out);
  return std::string(out.View());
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
  // The room of what is formatted here between two writes, at once.
  formatted_.Room(2 * kFlushBytes);
  // The header goes out with the first events, in the same write.
  AppendDocumentHeader(formatted_, sourcePath, targetLanguage);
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
  work_.notify_all();
  for (std::thread& formatter : formatters_) formatter.join();
  formatters_.clear();
}

void CDocumentFileWriter::ThrowIfFailed() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

void CDocumentFileWriter::Write(const DocumentEvent& event) {
  TakeRecord();
  if (formattingHere_) {
    // The event's record, formatted at once.
    pending_.Clear();
    PutEvent(pending_, event);
    FormatRecords(formatted_, pending_.View());
    EndRecordHere(pending_.Size());
    pending_.Clear();
    return;
  }
  PutEvent(pending_, event);
  if (pending_.Size() >= kChunkUnits) HandOver();
}

void CDocumentFileWriter::WriteTagHere(DocumentTagKind kind, std::u16string_view name, std::u16string_view text) {
  const std::size_t units = TagRecordUnits(name, text);
  char* to = PutTag(formatted_.Room(kMostBytesPerUnit * units), kind, name, text);
  *to++ = '\n';
  formatted_.EndAt(to);
  EndRecordHere(units);
}

void CDocumentFileWriter::WriteTextHere(std::u16string_view text) {
  const std::size_t units = TextRecordUnits(text);
  char* to = PutText(formatted_.Room(kMostBytesPerUnit * units), text);
  *to++ = '\n';
  formatted_.EndAt(to);
  EndRecordHere(units);
}

void CDocumentFileWriter::BeginSegmentHere() {
  formatted_.EndAt(PutSegmentStart(formatted_.Room(kSegmentMarkupBytes)));
  segmentUnits_ = kSegmentRecordUnits;
}

void CDocumentFileWriter::AddSegmentTextHere(std::u16string_view text) {
  const std::size_t units = TextRecordUnits(text);
  formatted_.EndAt(PutText(formatted_.Room(kMostBytesPerUnit * units), text));
  segmentUnits_ += units;
}

void CDocumentFileWriter::AddSegmentInlineTagHere(std::u16string_view name, std::u16string_view text) {
  const std::size_t units = TagRecordUnits(name, text);
  formatted_.EndAt(PutTag(formatted_.Room(kMostBytesPerUnit * units), DocumentTagKind::kInline, name, text));
  segmentUnits_ += units;
}

void CDocumentFileWriter::EndSegmentHere() {
  formatted_.EndAt(PutSegmentEnd(formatted_.Room(kSegmentMarkupBytes)));
  EndRecordHere(segmentUnits_);
}

void CDocumentFileWriter::FlushHere() {
  if (unitsFormattedHere_ < kUnitsFormattedHere) {
    // The whole multiples of kFlushBytes; the rest stays for the next
    // write. Small enough to stay in the cache.
    const std::size_t whole = formatted_.Size() - formatted_.Size() % kFlushBytes;
    WriteOut(formatted_.View().substr(0, whole));
    formatted_.DropFront(whole);
    return;
  }
  WriteOut(formatted_.View());
  formatted_.Clear();
  // The events of a large document go to the formatters from here on, in
  // chunks that get their room at once rather than by doubling, which
  // copied them and faulted in twice the memory.
  formattingHere_ = false;
  pending_.Reserve(kChunkUnits + kChunkSlack);
  // Only now: the question costs a small document's run more than it
  // would save it (a virtual machine traps it).
  claimAhead_ = CanClaimAhead();
}

bool CDocumentFileWriter::CanClaimAhead() {
#if defined(__x86_64__) || defined(__i386__)
  // The processor says whether it has PREFETCHW.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & bit_PRFCHW) != 0;
#else
  return false;
#endif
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
  // The threads start with the first chunk handed over: a small document,
  // formatted as its events come, is done sooner than they would start.
  if (formatters_.empty()) {
    const std::size_t count = FormatterCount();
    for (std::size_t i = 0; i < count; ++i) formatters_.emplace_back([this] { Format(); });
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // A bounded queue: formatters that fall behind hold the caller back
  // instead of letting the queue take the whole document.
  room_.wait(lock, [this] { return queue_.size() < kQueuedChunks || failure_; });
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
  // One formatter is enough for one chunk: waking the other as well cost
  // the caller a second wake-up for every chunk.
  work_.notify_one();
}

void CDocumentFileWriter::Format() {
  // Chunks are formatted side by side and written in the order they were
  // handed over: each formatter waits for its chunk's turn to write.
  // Room for the formatting of any chunk but one of a rare long record,
  // so that the buffer is not remade for a chunk a little longer than the
  // first (only what is written is touched).
  ByteBuffer out;
  out.Room((kChunkUnits + kChunkSlack) * kMostBytesPerUnit);
  for (;;) {
    Chunk chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [this] { return !queue_.empty() || closing_ || failure_; });
      if (queue_.empty() || failure_) return;
      chunk = std::move(queue_.front());
      queue_.pop_front();
    }
    room_.notify_one();
    try {
      out.Clear();
      FormatRecords(out, chunk.units.View());
      {
        std::unique_lock<std::mutex> lock(mutex_);
        turn_.wait(lock, [&] { return written_ == chunk.number || failure_; });
        if (failure_) return;
      }
      // Only the chunk whose turn it is writes; the others wait above.
      WriteOut(out.View());
    } catch (...) {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!failure_) failure_ = std::current_exception();
      failed_.store(true);
      queue_.clear();
      work_.notify_all();
      room_.notify_all();
      turn_.notify_all();
      return;
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++written_;
      if (spare_.size() < kQueuedChunks) spare_.push_back(std::move(chunk.units));
    }
    turn_.notify_all();
  }
}

void CDocumentFileWriter::FormatLast() {
  // After what was formatted here and not yet written (all of a small
  // document but its trailer).
  FormatRecords(formatted_, pending_.View());
  pending_.Clear();
  AppendDocumentTrailer(formatted_);
  WriteOut(formatted_.View());
  formatted_.Clear();
}

void CDocumentFileWriter::WriteOut(std::string_view bytes) {
  if (!file_->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
    throw CDocumentError::ForLastError(path_, "write the document");
}

void CDocumentFileWriter::Commit() {
  StopFormatter();
  ThrowIfFailed();
  FormatLast();
  if (!file_->Commit(0644, platform::AtomicFile::Existing::Replace, flush_))
    throw CDocumentError::ForLastError(path_, "write the document");
}

}  // namespace host
