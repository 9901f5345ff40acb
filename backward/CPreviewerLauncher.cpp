#include "backward/CPreviewerLauncher.h"

#include <optional>

#include "frame/Components.h"
#include "platform/FileSystem.h"
#include "platform/PreviewFiles.h"
#include "platform/Process.h"

namespace backward {

namespace {

using platform::RegistryHive;
using platform::RegistryValue;

constexpr const char* kRecordKey = "Pelcor_Win32BinaryPreviewProcessId";
constexpr const char* kPreviewerFolder = "VistrelApp";
constexpr const char* kPreviewerProgram = "Vistrel.exe";
// What the record holds before any previewer was recorded: an identifier
// that names no process and no file.
constexpr std::uint32_t kNoProcess = 0xFFFFFFFF;

constexpr PreviewSide kSourceSide{"s", "SourceProcessId", "SourceFilePath"};
constexpr PreviewSide kDestinationSide{"d", "DestProcessId", "DestFilePath"};

const char* KindWord(std::uint16_t kind) {
  switch (kind) {
    case 5: return "dialog";
    case 4: return "menu";
    case 16: return "version";
    default: return "";
  }
}

RegistryValue* FindValue(RegistryHive::Key& key, const char* name) {
  auto found = key.values.find(RegistryHive::Fold(name));
  return found == key.values.end() ? nullptr : &found->second.data;
}

void SetValue(RegistryHive::Key& key, const char* name, RegistryValue data) {
  key.values[RegistryHive::Fold(name)] = RegistryHive::Value{name, std::move(data)};
}

// The record, created with its initial values when it is missing.
RegistryHive::Key& OpenRecord(RegistryHive& hive) {
  const std::vector<std::string> names{kRecordKey};
  if (RegistryHive::Key* key = hive.Find(names)) return *key;
  RegistryHive::Key& key = hive.Create(names);
  for (const PreviewSide* side : {&kSourceSide, &kDestinationSide}) {
    SetValue(key, side->processIdValue, kNoProcess);
    SetValue(key, side->filePathValue, std::string());
  }
  return key;
}

// A previewer recorded for one side, taken out of the record.
struct RecordedPreviewer {
  std::uint32_t processId = kNoProcess;
  std::string file;
};

RecordedPreviewer TakeRecorded(RegistryHive::Key& record, const PreviewSide& side) {
  RecordedPreviewer recorded;
  if (RegistryValue* value = FindValue(record, side.processIdValue)) {
    if (const auto* id = std::get_if<std::uint32_t>(value)) recorded.processId = *id;
    *value = kNoProcess;
  }
  if (RegistryValue* value = FindValue(record, side.filePathValue)) {
    if (const auto* path = std::get_if<std::string>(value)) recorded.file = *path;
    *value = std::string();
  }
  return recorded;
}

// Ends the recorded previewer when it still shows the recorded file, and
// deletes that file when it is certainly a preview: its previewer was just
// ended, or it carries the preview mark. A stale record (the identifier of
// another process now, a file the user made since) touches nothing, and the
// file just written for this preview is never deleted.
void Close(const RecordedPreviewer& recorded, const std::string& previewer, const std::string& justWritten) {
  // The record keeps the identifier as a 32-bit number: 0xFFFFFFFF is -1
  // here, which TerminateIfRunning refuses with every other value below 1.
  const auto pid = static_cast<pid_t>(static_cast<std::int32_t>(recorded.processId));
  const bool ended = !previewer.empty() && platform::TerminateIfRunning(pid, previewer, [&](const auto& arguments) {
    return arguments.size() > 2 && arguments[1] == "?fp" && arguments[2] == recorded.file;
  });
  if (recorded.file.empty() || recorded.file == justWritten || platform::SameExistingFile(recorded.file, justWritten))
    return;
  if (!platform::FileExists(recorded.file)) return;
  if (!ended && !platform::IsMarkedPreview(recorded.file)) return;
  platform::DeleteFile(recorded.file);
  platform::DeleteFile(platform::PreviewPagePath(recorded.file));
}

}  // namespace

const PreviewSide& CPreviewerLauncher::SideOf(bool sourceSide) {
  return sourceSide ? kSourceSide : kDestinationSide;
}

std::vector<std::string> CPreviewerLauncher::Arguments(const PreviewRequest& request) {
  const PreviewSide& side = SideOf(request.sourceSide);
  return {kPreviewerProgram,
          "?fp",
          request.previewFile,
          "?rd",
          KindWord(request.kind),
          "?rid",
          request.id,
          std::string("?") + side.letter,
          request.dual ? "?dual" : "?notdual"};
}

std::string CPreviewerLauncher::FindPreviewer() const {
  const std::string key = "CLSID\\" + frame::kClsidWin32BinaryPreviewWriter.ToString() + "\\InprocServer32";
  const std::optional<std::string> module = registry_.QueryString(platform::Hive::ClassesRoot, key, "");
  if (!module || module->empty()) return {};
  // Module paths come from this system ("/") and from Windows hosts ("\").
  const std::size_t separator = module->find_last_of("/\\");
  const std::string folder = separator == std::string::npos ? std::string() : module->substr(0, separator + 1);
  return folder + kPreviewerFolder + "/" + kPreviewerProgram;
}

std::string CPreviewerLauncher::Launch(const PreviewRequest& request) {
  // Read before the record's lock is taken: the lock is not re-entrant.
  const std::string previewer = FindPreviewer();
  std::string failure;
  const platform::Registry::Status status =
      registry_.Update(platform::Hive::CurrentUser, [&](RegistryHive& hive) -> platform::Registry::Status {
        RegistryHive::Key& record = OpenRecord(hive);
        std::vector<const PreviewSide*> sides;
        if (request.dual)
          sides = {&SideOf(request.sourceSide)};
        else
          sides = {&kSourceSide, &kDestinationSide};
        for (const PreviewSide* side : sides) Close(TakeRecorded(record, *side), previewer, request.previewFile);
        // The page of an earlier preview into the same file shows what the
        // file held before; the previewer writes it anew.
        platform::DeleteFile(platform::PreviewPagePath(request.previewFile));
        if (previewer.empty()) {
          failure = "The previewer cannot be found: the preview writer's registration names no module file.";
          return 0;
        }
        std::string reason;
        const std::optional<pid_t> started = platform::StartDetached(previewer, Arguments(request), &reason);
        if (!started) {
          failure = "The previewer " + previewer + " could not be started: " + reason + ".";
          return 0;
        }
        const PreviewSide& side = SideOf(request.sourceSide);
        SetValue(record, side.processIdValue, static_cast<std::uint32_t>(*started));
        SetValue(record, side.filePathValue, request.previewFile);
        return 0;
      });
  if (status != 0 && failure.empty()) {
    // The record could not be kept; the previewer may have started, but the
    // next preview will not find it.
    failure = "The preview record " + std::string(kRecordKey) + " could not be written (error " +
              std::to_string(status) + ").";
  }
  return failure;
}

}  // namespace backward
