#include "app/conversation/page_bridge/archive/conversation_web_chunk_archive.hpp"

#include <cstdint>
#include <utility>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kInventoryMaximumBytes = 4 * 1024 * 1024;
constexpr std::int64_t kInventorySchemaVersion = 1;

bool isChunkNameCharacter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '.' || character == '-' || character == '_';
}

std::unexpected<ConversationWebBundleFailure> invalidInventory() {
  return std::unexpected(ConversationWebBundleFailure{ConversationWebBundleFailure::Case::chunkInventoryInvalid, {}});
}

// A non-negative integer member.
std::optional<std::uint64_t> unsignedMember(const foundation::Json& object, std::string_view name) {
  const foundation::Json* member = object.find(name);
  if (member == nullptr) return std::nullopt;
  if (const auto* integer = member->ifInteger(); integer && *integer >= 0) return static_cast<std::uint64_t>(*integer);
  if (const auto* value = member->ifUnsignedInteger()) return *value;
  return std::nullopt;
}

}  // namespace

bool isValidConversationWebChunkPath(std::string_view path) {
  if (!path.starts_with(kConversationWebChunkPathPrefix) || !path.ends_with(".js")) return false;
  if (path.size() > kConversationWebChunkPathMaximumBytes) return false;
  const std::string_view name = path.substr(kConversationWebChunkPathPrefix.size());
  if (name.empty()) return false;
  for (const char character : name) {
    if (!isChunkNameCharacter(character)) return false;  // "/" included
  }
  return true;
}

std::expected<ConversationWebChunkArchive, ConversationWebBundleFailure> ConversationWebChunkArchive::load(
    const std::filesystem::path& inventoryFile, const std::filesystem::path& archiveFile) {
  auto inventoryText = foundation::readRegularFile(inventoryFile, kInventoryMaximumBytes);
  if (!inventoryText) return invalidInventory();
  foundation::JsonReadOptions options;
  options.maximumDepth = 8;
  options.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast;
  const auto inventory = foundation::readJson(inventoryText->bytes, options);
  if (!inventory || !inventory->ifObject()) return invalidInventory();
  // One byte over the limit is read, so an oversized archive is told apart from a failed read.
  auto archive = foundation::readRegularFile(archiveFile, kConversationWebChunkArchiveMaximumBytes + 1);
  if (!archive) return invalidInventory();

  const foundation::Json* version = inventory->find("schemaVersion");
  if (version == nullptr || version->ifInteger() == nullptr || *version->ifInteger() != kInventorySchemaVersion) {
    return invalidInventory();
  }
  const std::string* archiveName = inventory->findString("archive");
  if (archiveName == nullptr || *archiveName != kConversationWebChunkArchiveName) return invalidInventory();
  const foundation::Json* resources = inventory->find("resources");
  const foundation::JsonArray* entries = resources ? resources->ifArray() : nullptr;
  if (entries == nullptr || entries->empty() || entries->size() > kConversationWebChunkMaximumCount) {
    return invalidInventory();
  }
  const std::size_t archiveSize = archive->bytes.size();
  if (archiveSize > kConversationWebChunkArchiveMaximumBytes) return invalidInventory();

  std::map<std::string, Range, std::less<>> ranges;
  std::uint64_t runningEnd = 0;
  const std::string* previousPath = nullptr;
  for (const foundation::Json& entry : *entries) {
    const std::string* path = entry.findString("path");
    const auto offset = unsignedMember(entry, "offset");
    const auto length = unsignedMember(entry, "length");
    if (path == nullptr || !offset || !length || !isValidConversationWebChunkPath(*path)) return invalidInventory();
    if (*offset != runningEnd || *length < 1) return invalidInventory();
    if (*length > archiveSize || *offset > archiveSize - *length) return invalidInventory();
    if (previousPath != nullptr && !(*path > *previousPath)) return invalidInventory();
    ranges.emplace(*path, Range{static_cast<std::size_t>(*offset), static_cast<std::size_t>(*length)});
    runningEnd = *offset + *length;
    previousPath = path;
  }
  if (runningEnd != archiveSize) return invalidInventory();
  return ConversationWebChunkArchive(std::make_shared<const std::string>(std::move(archive->bytes)), std::move(ranges));
}

std::optional<std::string> ConversationWebChunkArchive::chunk(std::string_view path) const {
  const auto found = ranges_.find(path);
  if (found == ranges_.end()) return std::nullopt;
  return data_->substr(found->second.offset, found->second.length);
}

}  // namespace wayfern
