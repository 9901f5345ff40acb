// The backward conversion context: paths, target language, the collected
// label pieces and the report, with the driver that checks the translated
// markup, copies it into the resource models and writes every rebuilt
// resource into a copy of the source binary, which then replaces the target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backward/IResourceWriteTarget.h"
#include "labels/CLabelPiece.h"
#include "model/CConversionState.h"
#include "model/CResource.h"
#include "platform/ResourceUpdateFile.h"

namespace backward {

class CResourceWriter : public IResourceWriteTarget {
 public:
  using ResourceList = std::vector<std::unique_ptr<model::CResource>>;

  /// Runs the conversion over the models `resources` in `mode`. Raises
  /// CVerificationException when the markup does not match the source or a
  /// text is refused; a first error ends the update loop and is kept in
  /// FirstError(). In write mode the models keep only their identity
  /// afterwards.
  void ConvertBack(ResourceList& resources, model::ConversionMode mode);

  /// The message that stopped the conversion, after deleting the update
  /// file; empty unless the message list holds exactly one error.
  std::u16string CheckFirstError();
  /// All conversion messages in order, with the verification hint once.
  void BuildReport();

  // File operations on the update file.
  void MakeTempName();
  std::uint32_t CreateTempCopy();
  std::uint32_t CreateDestinationCopy();
  int DeleteResource(std::uint16_t type, const std::string& name, std::uint16_t language);
  int WriteResource(std::uint16_t type, const std::string& name, std::span<const std::uint8_t> data,
                    std::uint16_t language) override;
  /// Writes every removal and update made so far into the update file, once;
  /// false (last error set) when that failed, and the file is as it was.
  bool CommitUpdates();
  /// Deletes the update file unless it is the source, with the updates not
  /// yet written.
  int DeleteUpdateFile();
  /// Writes the update file and puts it in place of the target atomically;
  /// false (with the first error set) when that failed, and the target is as
  /// it was.
  bool MoveToTarget();
  /// Appends the source's extension to the target path unless it already
  /// ends in it, whatever the case of its letters.
  void ApplyExtensionRule();

  markup::LabelPieceList pieces;
  std::u16string firstError;
  std::uint16_t targetLanguage = 0;
  /// The source-language resources stay in the target: nothing is removed,
  /// and the translation is written beside them.
  bool keepSource = false;
  /// The resources the update loop wrote into the update file.
  std::size_t resourcesWritten = 0;
  std::u16string sourcePath;
  std::u16string targetPath;
  std::u16string report;
  std::u16string updateFilePath;
  /// The first resource removal or update the update file refused: a target
  /// without that resource must not be written.
  std::u16string updateFailure;

 private:
  int ChangeResource(std::uint16_t type, const std::string& name, std::uint16_t language,
                     std::span<const std::uint8_t> data, bool remove);
  /// Writes the preview file's updates; a failure becomes the first error.
  void CommitPreview();
  void CopyLoop(ResourceList& resources);
  void RecordUpdateFailure(const char* verb, std::uint16_t type, const std::string& name);
  void UpdateLoop(ResourceList& resources, bool writeMode);

  /// The update file open for resource updates: opened by the first removal
  /// or update, holding them all until CommitUpdates writes the file.
  std::unique_ptr<platform::ResourceUpdateFile> updates_;
};

}  // namespace backward
