// Seed corpora for the codec fuzz targets: writes the data of every menu,
// dialog, string table block, version information and dialog init resource
// of the given binaries into OUT_DIR/<kind>/, one file per resource, so that
// each codec target starts from inputs its reader accepts.
//
//   fuzz_seeds OUT_DIR BINARY...
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/PeImage.h"

namespace {

const char* KindFolder(std::uint16_t type) {
  switch (type) {
    case 4: return "menu";
    case 5: return "dialog";
    case 6: return "string_block";
    case 16: return "version_info";
    case 240: return "dlginit";
    default: return nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR BINARY...\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::size_t written = 0;
  for (int i = 2; i < argc; ++i) {
    const auto image = platform::PeImage::Open(argv[i]);
    if (!image) {
      std::fprintf(stderr, "fuzz_seeds: %s: not a PE image\n", argv[i]);
      continue;
    }
    const std::string stem = std::filesystem::path(argv[i]).filename().string();
    for (const platform::ResourceEntryInfo& info : image->AllResources()) {
      const char* kind = info.type.isNumber() ? KindFolder(info.type.number()) : nullptr;
      if (!kind) continue;
      const auto handle = image->Find(info.type, info.name, info.language);
      if (!handle) continue;
      const auto data = image->Data(*handle);
      std::filesystem::create_directories(out / kind);
      std::string file = stem + "-" + info.name.toString() + "-" + std::to_string(info.language);
      // A resource name may hold any character; the file name keeps the safe ones.
      for (char& c : file)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
      std::ofstream(out / kind / file, std::ios::binary)
          .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
      ++written;
    }
  }
  std::printf("%zu seeds in %s\n", written, out.string().c_str());
  return 0;
}
