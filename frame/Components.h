// What the module holds: its six components with their identifiers and
// registration data, and the module-wide identifiers.
#pragma once

#include <span>
#include <string_view>

#include "frame/FilterInterfaces.h"

namespace frame {

// One row of kComponents. The rows are initialised by position, so inserting or reordering fields
// means changing all of them.
struct ComponentInfo {
  std::string_view name;  // e.g. "Win32BinaryParser"
  CLSID clsid;
  // Also given as the error source when ReportError records a failure of the component.
  std::string_view progId;          // e.g. "Pelcor.Win32BinaryParser.1"
  // Only the writer leaves this empty; the other five rows say "Apartment".
  std::string_view threadingModel;  // empty when none is given
  IID dualInterface;                // the component's own interface
  // In each row this is the component's name with "I" in front, and it has to be changed together
  // with dualInterface.
  std::string_view dualInterfaceName;
  // True for Win32BinaryWriter alone.
  bool hasAppId;                 // the writer names the module's AppID
  std::string_view description;  // non-empty for the verification plug-in
  // Set together with a non-empty description, which only the verifier's row has.
  bool isVerificationPlugIn;
};

// These identifiers are how callers ask for a class, and FindComponent compares them in full. A
// changed value makes the component unreachable for a caller that uses the old one.
inline constexpr CLSID kClsidWin32BinaryParser{
    0xAFD66618, 0x48B5, 0x4585, {0xA8, 0x23, 0x21, 0x57, 0x8D, 0x11, 0x7C, 0x6D}};
inline constexpr CLSID kClsidWin32BinaryWriter{
    0x1AE1BDFE, 0x7A46, 0x4749, {0x89, 0xC2, 0x05, 0x5F, 0xB2, 0x22, 0x11, 0x4A}};
inline constexpr CLSID kClsidWin32BinaryPreviewWriter{
    0xA179F041, 0xC8C2, 0x4075, {0x9A, 0x97, 0x1D, 0xDD, 0x93, 0x62, 0x1E, 0xB7}};
inline constexpr CLSID kClsidWin32BinaryScanner{
    0x0EA5A0BC, 0x1E7E, 0x482A, {0x83, 0x87, 0x7E, 0x31, 0x94, 0xDB, 0xF3, 0xA4}};
inline constexpr CLSID kClsidWin32BinaryInteractiveParser{
    0xEE88A462, 0x64A4, 0x4D9A, {0xBC, 0xF1, 0xE2, 0x6E, 0x48, 0xB3, 0x33, 0x93}};
inline constexpr CLSID kClsidWin32BinaryVerifier{
    0x54C31B1C, 0x73B6, 0x4FF0, {0xAE, 0x18, 0xFA, 0x01, 0x30, 0x1A, 0xC4, 0x06}};

// This and the next identifier belong to the module as a whole. They appear in no row of
// kComponents, so FindComponent returns nullptr for them.
inline constexpr platform::Guid kLibidQuorvane{
    0x2C357A58, 0xC3F7, 0x44C5, {0xA6, 0xCA, 0x0D, 0x5C, 0x7F, 0xEB, 0xF2, 0x6E}};
inline constexpr platform::Guid kAppIdQuorvane{
    0x800B671F, 0xA036, 0x4C26, {0x82, 0xBF, 0x88, 0xDE, 0xD0, 0x9F, 0x2A, 0x0B}};
/// The framework's category of verification plug-ins.
inline constexpr platform::Guid kCatidVerificationPlugIns{
    0x281223AE, 0x123F, 0x4B46, {0xAB, 0x18, 0x25, 0x7C, 0x53, 0xD9, 0xCD, 0x51}};

// The trailing number is part of the identifier text. The verifier's prefix differs from that of
// the other five, so a ProgID can't be built from the component name alone.
inline constexpr std::string_view kProgIdParser = "Pelcor.Win32BinaryParser.1";
inline constexpr std::string_view kProgIdWriter = "Pelcor.Win32BinaryWriter.1";
inline constexpr std::string_view kProgIdPreviewWriter = "Pelcor.Win32BinaryPreviewWriter.1";
inline constexpr std::string_view kProgIdScanner = "Pelcor.Win32BinaryScanner.1";
inline constexpr std::string_view kProgIdInteractiveParser = "Pelcor.Win32BinaryInteractiveParser.1";
inline constexpr std::string_view kProgIdVerifier = "Quorvane.Win32BinaryVerifier.1";

// Both lookups return the first match, so class identifiers and names must stay unique here. A new
// component needs its class identifier and ProgID constants above and one row in this table. The
// texts are views of string literals, which live as long as the program, so copying a row is cheap
// and leaves no dangling view.
inline constexpr ComponentInfo kComponents[] = {
    {"Win32BinaryParser", kClsidWin32BinaryParser, kProgIdParser, "Apartment", IWin32BinaryParser::kIid,
     "IWin32BinaryParser", false, "", false},
    {"Win32BinaryWriter", kClsidWin32BinaryWriter, kProgIdWriter, "", IWin32BinaryWriter::kIid, "IWin32BinaryWriter",
     true, "", false},
    {"Win32BinaryPreviewWriter", kClsidWin32BinaryPreviewWriter, kProgIdPreviewWriter, "Apartment",
     IWin32BinaryPreviewWriter::kIid, "IWin32BinaryPreviewWriter", false, "", false},
    {"Win32BinaryScanner", kClsidWin32BinaryScanner, kProgIdScanner, "Apartment", IWin32BinaryScanner::kIid,
     "IWin32BinaryScanner", false, "", false},
    {"Win32BinaryInteractiveParser", kClsidWin32BinaryInteractiveParser, kProgIdInteractiveParser, "Apartment",
     IWin32BinaryInteractiveParser::kIid, "IWin32BinaryInteractiveParser", false, "", false},
    {"Win32BinaryVerifier", kClsidWin32BinaryVerifier, kProgIdVerifier, "Apartment", IWin32BinaryVerifier::kIid,
     "IWin32BinaryVerifier", false, "PELCOR Win32Binary Verifier", true},
};

/// The component with class identifier `clsid`, or nullptr.
const ComponentInfo* FindComponent(const CLSID& clsid);
/// The component named `name` ("Win32BinaryParser"), or nullptr.
const ComponentInfo* FindComponentByName(std::string_view name);

// Module registration texts.
inline constexpr std::string_view kAppIdDescription = "PELCOR Quorvane 1.0.0.0";
// Carries the file name only, without a directory.
inline constexpr std::string_view kModuleFileName = "Quorvane.dll";
inline constexpr std::string_view kTypeLibraryDescription = "Quorvane 1.0 Type Library";
inline constexpr std::string_view kTypeLibraryName = "QuorvaneLib";
/// Module string 100: the event source name.
inline constexpr std::string_view kEventSourceName = "Quorvane";

}  // namespace frame
