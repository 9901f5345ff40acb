// The scanning component: before any conversion the host asks it whether a
// file is a Windows binary this system can convert (every resource readable,
// one code page, no duplicate identifiers, an image that survives a resource
// update) and whether it holds anything to translate.
#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

#include "frame/ComObject.h"
#include "frame/FilterInterfaces.h"
#include "platform/ResourceId.h"

namespace platform {
class PeImage;
}

namespace scanner {

class Win32BinaryScanner final
    : public frame::ComObject<frame::IFileScanner, frame::IWin32BinaryScanner, frame::ISupportErrorInfo> {
 public:
  /// Why a scan's enumeration stopped; each code but kNone has its message.
  enum ScanError : std::int32_t {
    kNone = 0,
    kEnumerateTypes = 1,
    kEnumerateNames = 2,
    kEnumerateLanguages = 3,
    kFind = 4,
    kLoad = 5,
    kLock = 6,
    kMoreThanOneCodePage = 7,
    kDuplicateId = 8,
    kTruncation = 10,
    /// The update test found no place for its temporary copy (a folder that
    /// takes no new files): the file cannot be checked.
    kNoTemporaryCopy = 11,
  };

  /// The wait between removing the tested resource and writing it back:
  /// none, as the update is complete when the platform's call returns;
  /// there is no other process whose hold on the file must end first.
  static constexpr std::chrono::milliseconds kDefaultUpdateWait{0};

  /// `updateWait` is the update test's wait (tests pass a shorter one).
  explicit Win32BinaryScanner(std::chrono::milliseconds updateWait = kDefaultUpdateWait);
  ~Win32BinaryScanner();

  frame::HRESULT Initialize(const std::u16string& path, std::int32_t, std::int32_t codePage, std::int32_t) override;
  frame::HRESULT Scan(frame::VARIANT_BOOL* translatable) override;
  frame::HRESULT Finish() override { return frame::S_OK; }
  frame::HRESULT IsAvailable(frame::VARIANT_BOOL* available) override;
  frame::HRESULT GetInfo(std::u16string* info) override;

  frame::HRESULT InterfaceSupportsErrorInfo(const frame::IID& iid) override;

  /// The message of a scan error code; empty for kNone and unknown codes.
  static std::string MessageOf(std::int32_t code);

 private:
  void RunScan(const std::string& path);
  /// One resource's checks; `loadable` false for one whose data is not in
  /// the file, which passes the others and then fails to load.
  bool CheckResource(const platform::PeImage& image, const platform::ResourceId& type, const platform::ResourceId& name,
                     std::uint16_t language, bool loadable = true);
  bool UpdateTest(const platform::ResourceId& type, const platform::ResourceId& name, std::uint16_t language);

  std::chrono::milliseconds updateWait_;
  std::u16string path_;
  std::int16_t sourceCodePage_ = 0;
  std::int32_t firstLanguage_ = -1;
  std::uint16_t codePage_ = 0xFFFF;
  std::set<std::string> keys_;
  std::int32_t scanError_ = kNone;
  std::string scanErrorDetail_;
  bool translatable_ = false;
};

/// The class factory's creator of the component.
frame::HRESULT CreateWin32BinaryScanner(const frame::IID& iid, void** object);

}  // namespace scanner
