// The writer's collection of the translated document's pieces. The host
// streams the document's events on its thread; the collector copies each
// one into a record, and from the first full chunk on a thread of its own
// turns the records into label pieces, in order, while the host goes on
// reading. Finish waits for the last of them.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "markup/CLabelPiece.h"
#include "platform/UnitBuffer.h"

namespace backward {

class CPieceCollector {
 public:
  /// Collects into `pieces`, which the collector alone touches until Finish.
  explicit CPieceCollector(markup::LabelPieceList& pieces) : pieces_(pieces) {}
  ~CPieceCollector();
  CPieceCollector(const CPieceCollector&) = delete;
  CPieceCollector& operator=(const CPieceCollector&) = delete;

  /// Forgets the label-text state of an earlier document.
  void Reset();

  // The events, in the order they come. A tag's text and name, and a text,
  // are copied before the call returns.
  void Tag(std::u16string_view text, std::u16string_view name, bool isStart, bool isEnd, bool isInline);
  void Text(std::u16string_view text);
  void BeginSegment();
  void EndSegment();

  /// Returns once every event taken is in the list; rethrows what making
  /// the pieces threw.
  void Finish();

 private:
  static constexpr std::size_t kChunkUnits = 1 << 15;
  static constexpr std::size_t kQueuedChunks = 4;

  void HandOver();
  void BuildOnThread();
  void Build(std::u16string_view records);
  // The piece of a tag event; shared tags are made once.
  std::shared_ptr<markup::CTagLabelPiece> MakeTag(std::u16string_view text, std::u16string_view name, bool isStart,
                                                  bool isEnd, bool isInline);

  markup::LabelPieceList& pieces_;
  // What the events mean, kept by whoever builds.
  bool inText_ = false;
  bool segment_ = false;
  /// Inline and end tags already collected, by flags, text and name.
  std::unordered_map<std::u16string, std::shared_ptr<markup::CTagLabelPiece>> sharedTags_;
  std::u16string sharedTagKey_;
  // The shared tags met last, looked at before the table: a document
  // repeats a handful of them ("</string>", "%s") over and over.
  std::array<std::shared_ptr<markup::CTagLabelPiece>, 4> recentTags_;
  std::size_t nextRecent_ = 0;

  // The records not yet handed over, and the hand-over to the thread.
  platform::UnitBuffer pending_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<platform::UnitBuffer> queue_;
  std::vector<platform::UnitBuffer> spare_;
  bool closing_ = false;
  std::exception_ptr failure_;
  std::thread builder_;
};

}  // namespace backward
