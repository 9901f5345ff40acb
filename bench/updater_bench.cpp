// Measures the resource updater in the backward conversion's pattern: for
// each resource one begin / remove / commit and one begin / write / commit,
// 4,096 cycles in all, then the single write of the file.
//
// Build and run (from the project root, after building the project in
// <build>):
//   g++ -std=c++20 -O2 -I. bench/updater_bench.cpp -o /tmp/updater_bench \
//       <build>/bin/libqv_platform.so -Wl,-rpath,<build>/bin
//   /tmp/updater_bench <a PE file of several MB with resources> [cycles]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/PeImage.h"
#include "platform/PeResourceUpdater.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool Cycle(const std::string& path, const platform::ResourceEntryInfo& r, std::span<const std::uint8_t> data) {
  for (const bool remove : {true, false}) {
    auto handle = platform::BeginUpdateResource(path, false);
    if (!handle ||
        !platform::UpdateResource(handle, r.type, r.name, r.language,
                                  remove ? std::span<const std::uint8_t>() : data) ||
        !platform::EndUpdateResource(handle, false)) {
      std::fprintf(stderr, "cycle failed: %s\n", platform::LastResourceUpdateFailure().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s file.dll [cycles]\n", argv[0]);
    return 2;
  }
  const int cycles = argc > 2 ? std::atoi(argv[2]) : 4096;
  const std::string path = (std::filesystem::temp_directory_path() / "updater_bench.bin").string();
  if (!platform::CopyFile(argv[1], path, false)) return 1;
  const auto image = platform::PeImage::Open(path);
  if (!image) return 1;
  const auto resources = image->AllResources();
  if (resources.empty()) return 1;
  std::printf("%s: %zu bytes, %zu resources\n", argv[1], image->bytes().size(), resources.size());

  const double start = CpuSeconds();
  for (int i = 0; i < cycles; ++i) {
    const auto& r = resources[static_cast<std::size_t>(i) % resources.size()];
    if (!Cycle(path, r, image->bytes().subspan(r.fileOffset, r.size))) return 1;
  }
  const double cycled = CpuSeconds();
  if (!platform::FlushUpdates(path)) {
    std::fprintf(stderr, "flush failed: %s\n", platform::LastResourceUpdateFailure().c_str());
    return 1;
  }
  const double flushed = CpuSeconds();
  std::printf("%d cycles: %.3f s CPU; final write: %.3f s CPU\n", cycles, cycled - start, flushed - cycled);
  platform::DeleteFile(path);
  return 0;
}
