// The editable resource tree of an update file (see the header).
#include "platform/ResourceTable.h"

#include <algorithm>

#include "platform/ByteCursor.h"
#include "platform/PeImage.h"

namespace platform {

bool ResourceIdOrder::operator()(const ResourceId& a, const ResourceId& b) const noexcept {
  if (a.isName() != b.isName()) {
    return a.isName();  // names before numbers
  }
  if (a.isNumber()) {
    return a.number() < b.number();
  }
  const std::u16string& x = a.name();
  const std::u16string& y = b.name();
  const std::size_t common = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t ux = ResourceId::UpperCase(x[i]);
    const char16_t uy = ResourceId::UpperCase(y[i]);
    if (ux != uy) {
      return ux < uy;
    }
  }
  return x.size() < y.size();
}

ResourceBlob ResourceBlob::Copy(std::span<const std::uint8_t> data) {
  auto copy = std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end());
  ResourceBlob blob;
  blob.bytes = std::span<const std::uint8_t>(*copy);
  blob.owner = std::move(copy);
  return blob;
}

std::optional<ResourceTable> ResourceTable::Load(const PeImage& image, std::string& error) {
  ResourceTable table;
  const PeResourceDirectory& tree = image.resources();
  if (const auto root = tree.rootOffset()) {
    try {
      ByteCursor in(image.bytes());
      in.seek(*root, "resource root");
      table.rootHeader_.characteristics = in.read32("root Characteristics");
      table.rootHeader_.timeDateStamp = in.read32("root TimeDateStamp");
      table.rootHeader_.majorVersion = in.read16("root MajorVersion");
      table.rootHeader_.minorVersion = in.read16("root MinorVersion");
    } catch (const CursorError&) {
      // The reader accepted the root, so this cannot happen; the header
      // fields are informative only and stay zero.
    }
  }
  for (const auto& type : tree.types()) {
    for (const auto& name : type.names) {
      for (std::uint32_t i = name.firstLeaf; i < name.firstLeaf + name.leafCount; ++i) {
        const auto& leaf = tree.leaves()[i];
        const auto data = image.Data(ResourceHandle{&image, i});
        Type& t = table.types_.try_emplace(type.id, Type{type.id, {}}).first->second;
        Name& n = t.names.try_emplace(name.id, Name{name.id, {}}).first->second;
        // Two entries the system cannot tell apart (the same language
        // twice, or names that differ only in case): a rewrite keeps one
        // tree entry per resource, so the other would silently disappear.
        if (n.languages.count(leaf.language) != 0 || !(n.id.name() == name.id.name())) {
          error = "resource type " + type.id.toString() + ", name " + name.id.toString() + ", language " +
                  std::to_string(leaf.language) + " (data entry at offset " + HexOffset(leaf.dataEntryOffset) +
                  "): the directory holds another entry with the same identity";
          return std::nullopt;
        }
        ResourceBlob blob;
        blob.bytes = data;
        blob.codePage = leaf.codePage;
        n.languages.emplace(leaf.language, std::move(blob));
      }
    }
  }
  return table;
}

void ResourceTable::Put(const ResourceId& type, const ResourceId& name, std::uint16_t language, ResourceBlob blob) {
  Type& t = types_.try_emplace(type, Type{type, {}}).first->second;
  Name& n = t.names.try_emplace(name, Name{name, {}}).first->second;
  n.languages.insert_or_assign(language, std::move(blob));
}

DWORD ResourceTable::Lookup(const ResourceId& type, const ResourceId& name, std::uint16_t language) const {
  const auto t = types_.find(type);
  if (t == types_.end()) {
    return kErrorResourceTypeNotFound;
  }
  const auto n = t->second.names.find(name);
  if (n == t->second.names.end()) {
    return kErrorResourceNameNotFound;
  }
  return n->second.languages.count(language) != 0 ? kErrorSuccess : kErrorResourceLangNotFound;
}

DWORD ResourceTable::Remove(const ResourceId& type, const ResourceId& name, std::uint16_t language) {
  const DWORD found = Lookup(type, name, language);
  if (found != kErrorSuccess) {
    return found;
  }
  const auto t = types_.find(type);
  const auto n = t->second.names.find(name);
  n->second.languages.erase(language);
  // Empty directories are not written: the system drops a name without
  // languages and a type without names.
  if (n->second.languages.empty()) {
    t->second.names.erase(n);
    if (t->second.names.empty()) {
      types_.erase(t);
    }
  }
  return kErrorSuccess;
}

}  // namespace platform
