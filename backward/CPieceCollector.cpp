#include "backward/CPieceCollector.h"

#include <stdexcept>

#include "markup/TagTests.h"

namespace backward {

namespace {

// The records, in UTF-16 units (a length is two units, low half first):
//   tag      'T' flags length text length name   (flags: start 4, end 2, inline 1)
//   text     'X' length text
//   segment  'B' at its beginning, 'E' at its end
constexpr char16_t kTagRecord = u'T';
constexpr char16_t kTextRecord = u'X';
constexpr char16_t kBeginSegmentRecord = u'B';
constexpr char16_t kEndSegmentRecord = u'E';

constexpr std::size_t kMaxSharedTags = 4096;

char16_t* PutUnits(char16_t* at, std::u16string_view units) {
  if (units.size() > 0xFFFFFFFFu) throw std::length_error("an event is too long");
  at[0] = static_cast<char16_t>(units.size() & 0xFFFF);
  at[1] = static_cast<char16_t>(units.size() >> 16);
  std::char_traits<char16_t>::copy(at + 2, units.data(), units.size());
  return at + 2 + units.size();
}

std::u16string_view TakeUnits(const char16_t*& at) {
  const std::size_t length = static_cast<std::size_t>(at[0]) | (static_cast<std::size_t>(at[1]) << 16);
  const std::u16string_view units(at + 2, length);
  at += 2 + length;
  return units;
}

}  // namespace

CPieceCollector::~CPieceCollector() {
  try {
    Finish();
  } catch (...) {
    // The pieces are not wanted any more.
  }
}

void CPieceCollector::Reset() {
  Finish();
  pending_.Clear();
  inText_ = segment_ = false;
}

void CPieceCollector::Tag(std::u16string_view text, std::u16string_view name, bool isStart, bool isEnd, bool isInline) {
  char16_t* at = pending_.Extend(6 + text.size() + name.size());
  *at++ = kTagRecord;
  *at++ = static_cast<char16_t>((isStart ? 4 : 0) | (isEnd ? 2 : 0) | (isInline ? 1 : 0));
  PutUnits(PutUnits(at, text), name);
  if (pending_.Size() >= kChunkUnits) HandOver();
}

void CPieceCollector::Text(std::u16string_view text) {
  char16_t* at = pending_.Extend(3 + text.size());
  *at++ = kTextRecord;
  PutUnits(at, text);
  if (pending_.Size() >= kChunkUnits) HandOver();
}

void CPieceCollector::BeginSegment() {
  *pending_.Extend(1) = kBeginSegmentRecord;
}

void CPieceCollector::EndSegment() {
  *pending_.Extend(1) = kEndSegmentRecord;
}

void CPieceCollector::HandOver() {
  // A small document is built by Finish itself; the thread starts with the
  // first full chunk.
  if (!builder_.joinable()) {
    closing_ = false;
    builder_ = std::thread([this] { BuildOnThread(); });
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // A bounded queue: a builder that falls behind holds the host back.
  changed_.wait(lock, [this] { return queue_.size() < kQueuedChunks || failure_; });
  if (failure_) {
    // The pieces are lost anyway; Finish reports the failure.
    pending_.Clear();
    return;
  }
  queue_.push_back(std::move(pending_));
  if (!spare_.empty()) {
    pending_ = std::move(spare_.back());
    spare_.pop_back();
  }
  pending_.Clear();
  lock.unlock();
  changed_.notify_all();
}

void CPieceCollector::BuildOnThread() {
  for (;;) {
    platform::UnitBuffer chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      chunk = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    try {
      Build(chunk.View());
    } catch (...) {
      std::lock_guard<std::mutex> guard(mutex_);
      failure_ = std::current_exception();
      queue_.clear();
      changed_.notify_all();
      return;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    if (spare_.size() < kQueuedChunks) spare_.push_back(std::move(chunk));
  }
}

void CPieceCollector::Finish() {
  if (builder_.joinable()) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    builder_.join();
  }
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    failure = std::exchange(failure_, nullptr);
    queue_.clear();
  }
  if (failure) {
    pending_.Clear();
    std::rethrow_exception(failure);
  }
  // What is left after the last full chunk.
  const platform::UnitBuffer rest = std::move(pending_);
  pending_ = platform::UnitBuffer();
  Build(rest.View());
}

void CPieceCollector::Build(std::u16string_view records) {
  const char16_t* at = records.data();
  const char16_t* const end = at + records.size();
  while (at < end) {
    switch (*at++) {
      case kTagRecord: {
        const char16_t flags = *at++;
        const std::u16string_view text = TakeUnits(at);
        const std::u16string_view name = TakeUnits(at);
        std::shared_ptr<markup::CTagLabelPiece> piece =
            MakeTag(text, name, (flags & 4) != 0, (flags & 2) != 0, (flags & 1) != 0);
        const bool isStartTag = piece->startFlag == 1 && piece->endFlag == 0;
        const bool isEndTag = piece->endFlag == 1 && piece->startFlag == 0;
        if (isStartTag && !piece->IsInline()) segment_ = false;
        if (isStartTag && markup::IsTextStartTag(*piece))
          inText_ = true;
        else if (isEndTag && markup::IsTextEndTag(*piece))
          inText_ = false;
        const bool standalone = piece->startFlag == 0 && piece->endFlag == 0;
        if (standalone && piece->IsInline() && !inText_) break;
        pieces_.push_back(std::move(piece));
        break;
      }
      case kTextRecord: {
        const std::u16string_view text = TakeUnits(at);
        if (!inText_ || text.empty()) break;
        auto piece = markup::MakeTextPiece(std::u16string(text));
        piece->segmentText = segment_ ? 1 : 0;
        pieces_.push_back(std::move(piece));
        break;
      }
      case kBeginSegmentRecord: segment_ = true; break;
      case kEndSegmentRecord: segment_ = false; break;
      default: throw std::logic_error("a damaged piece record");
    }
  }
}

std::shared_ptr<markup::CTagLabelPiece> CPieceCollector::MakeTag(std::u16string_view text, std::u16string_view name,
                                                                 bool isStart, bool isEnd, bool isInline) {
  // Inline and end tags repeat all through a document ("%s", "</string>"):
  // the collected list shares one piece for each, as copied lists share
  // pieces. Start tags carry identifiers and are made one by one.
  if (isStart && !isInline)
    return std::make_shared<markup::CTagLabelPiece>(std::u16string(text), std::u16string(name), isStart, isEnd,
                                                    isInline);
  const int startFlag = isStart ? 1 : 0, endFlag = isEnd ? 1 : 0, inlineFlag = isInline ? 1 : 0;
  for (const auto& recent : recentTags_)
    if (recent && recent->startFlag == startFlag && recent->endFlag == endFlag && recent->inlineFlag == inlineFlag &&
        recent->tagText == text && recent->name == name)
      return recent;
  const auto remember = [this](const std::shared_ptr<markup::CTagLabelPiece>& piece) {
    recentTags_[nextRecent_] = piece;
    nextRecent_ = (nextRecent_ + 1) % recentTags_.size();
    return piece;
  };
  // The key is built in a buffer kept from tag to tag.
  std::u16string& key = sharedTagKey_;
  key.clear();
  key += static_cast<char16_t>(u'0' + (isStart ? 1 : 0) + (isEnd ? 2 : 0) + (isInline ? 4 : 0));
  key += text;
  key += u'\0';
  key += name;
  if (const auto found = sharedTags_.find(key); found != sharedTags_.end()) return remember(found->second);
  auto piece =
      std::make_shared<markup::CTagLabelPiece>(std::u16string(text), std::u16string(name), isStart, isEnd, isInline);
  if (sharedTags_.size() < kMaxSharedTags) sharedTags_.emplace(key, piece);
  return remember(piece);
}

}  // namespace backward
