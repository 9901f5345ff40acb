// Measures the reading of a bilingual document as `quorvane merge` does it:
// the .vqd bytes through ReadDocumentEvents, every event delivered to a
// consumer that only looks at it. Reports the best of N runs in MB/s.
//
// Build and run (from the project root, after building the project in
// <build>):
//   g++ -std=c++20 -O2 -I. bench/document_read_bench.cpp -o /tmp/document_read_bench \
//       <build>/host/document/libqv_document.a <build>/host/libqv_hostobj.a <build>/labels/libqv_labels.a \
//       <build>/frame/libqv_frame.a <build>/bin/libqv_platform.so -Wl,-rpath,<build>/bin
//   /tmp/document_read_bench <a translated .vqd file of several MB> [runs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "host/document/CDocumentError.h"
#include "host/document/DocumentReader.h"
#include "platform/FileSystem.h"

namespace {

// What a consumer that forwards the events would touch: every text's size.
std::size_t Weigh(const host::SegmentPieces& pieces) {
  std::size_t units = 0;
  for (const host::SegmentPiece& piece : pieces) {
    if (const auto* text = std::get_if<host::DocumentText>(&piece)) {
      units += text->text.size();
    } else {
      const auto& tag = std::get<host::DocumentTag>(piece);
      units += tag.name.size() + tag.text.size();
    }
  }
  return units;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DOCUMENT.vqd [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const auto bytes = platform::ReadWholeFile(argv[1]);
  if (!bytes) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  double best = 1e9;
  std::size_t events = 0, units = 0;
  for (int run = 0; run < runs; ++run) {
    events = units = 0;
    const auto start = std::chrono::steady_clock::now();
    try {
      host::ReadDocumentEvents(
          view, argv[1], [&](const host::CBilingualDocument& header) { units += header.sourcePath.size(); },
          [&](host::DocumentEvent&& event) {
            ++events;
            if (const auto* tag = std::get_if<host::DocumentTag>(&event)) {
              units += tag->name.size() + tag->text.size();
            } else if (const auto* text = std::get_if<host::DocumentText>(&event)) {
              units += text->text.size();
            } else {
              const auto& segment = std::get<host::DocumentSegment>(event);
              units += Weigh(segment.source) + (segment.target ? Weigh(*segment.target) : 0);
            }
          });
    } catch (const host::CDocumentError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
  }
  std::printf("%zu bytes, %zu events, %zu units: best %.4f s, %.1f MB/s\n", view.size(), events, units, best,
              view.size() / best / 1e6);
  return 0;
}
