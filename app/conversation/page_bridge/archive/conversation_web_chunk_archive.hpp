#pragma once
// The page's script chunks: one archive file of the chunks' bytes back to back, described by a JSON
// inventory, both among the application's resources. The archive is mapped once and validated
// strictly: any gap, overlap, disorder, malformed path or trailing byte rejects the whole archive. It
// is read into memory once rather than mapped, so a file changed underneath cannot fault the reader.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/conversation/page_bridge/archive/conversation_web_bundle_failure.hpp"

namespace wayfern {

inline constexpr std::string_view kConversationWebChunkPathPrefix = "ConversationWebChunks/";
inline constexpr std::string_view kConversationWebChunkArchiveName = "WayfernConversationChunks.bin";
inline constexpr std::size_t kConversationWebChunkPathMaximumBytes = 200;
inline constexpr std::size_t kConversationWebChunkMaximumCount = 512;
inline constexpr std::size_t kConversationWebChunkArchiveMaximumBytes = 16 * 1024 * 1024;

// "ConversationWebChunks/<name>.js", the name of ASCII letters, digits, ".", "-" and "_", at most 200
// bytes in all.
bool isValidConversationWebChunkPath(std::string_view path);

class ConversationWebChunkArchive {
 public:
  struct Range {
    std::size_t offset = 0;
    std::size_t length = 0;
  };

  // Reads and validates the inventory and the archive; every defect is `chunkInventoryInvalid`.
  static std::expected<ConversationWebChunkArchive, ConversationWebBundleFailure> load(
      const std::filesystem::path& inventoryFile, const std::filesystem::path& archiveFile);

  // The chunk's bytes, or nothing when the archive has no such chunk.
  std::optional<std::string> chunk(std::string_view path) const;
  std::size_t chunkCount() const { return ranges_.size(); }

 private:
  ConversationWebChunkArchive(std::shared_ptr<const std::string> data, std::map<std::string, Range, std::less<>> ranges)
      : data_(std::move(data)), ranges_(std::move(ranges)) {}
  std::shared_ptr<const std::string> data_;
  std::map<std::string, Range, std::less<>> ranges_;
};

}  // namespace wayfern
