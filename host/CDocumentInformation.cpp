/*
 * Implements the document information object as plain storage: every getter passes its field and
 * the caller's pointer to ReadProperty, every setter its field and the new value to WriteProperty.
 * The result codes of these helpers go back to the caller unchanged, so argument handling belongs
 * there, not in the accessors.
 */
#include "host/CDocumentInformation.h"

#include "host/PropertyAccess.h"

namespace host {

using frame::HRESULT;

HRESULT CDocumentInformation::get_SourcePath(std::u16string* value) {
  return ReadProperty(sourcePath_, value);
}
HRESULT CDocumentInformation::put_SourcePath(const std::u16string& value) {
  return WriteProperty(sourcePath_, value);
}
HRESULT CDocumentInformation::get_TargetPath(std::u16string* value) {
  return ReadProperty(targetPath_, value);
}
HRESULT CDocumentInformation::put_TargetPath(const std::u16string& value) {
  return WriteProperty(targetPath_, value);
}
HRESULT CDocumentInformation::get_SourceLanguage(std::int32_t* value) {
  return ReadProperty(sourceLanguage_, value);
}
HRESULT CDocumentInformation::put_SourceLanguage(std::int32_t value) {
  return WriteProperty(sourceLanguage_, value);
}
HRESULT CDocumentInformation::get_TargetLanguage(std::int32_t* value) {
  return ReadProperty(targetLanguage_, value);
}
HRESULT CDocumentInformation::put_TargetLanguage(std::int32_t value) {
  return WriteProperty(targetLanguage_, value);
}

}  // namespace host
