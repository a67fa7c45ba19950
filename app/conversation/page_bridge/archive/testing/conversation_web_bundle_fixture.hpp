#pragma once
// For tests: a resources directory holding conversation page files and a chunk archive with its
// inventory, written the way the build packs them (chunks sorted by path, back to back).
#include <filesystem>
#include <map>
#include <string>

#include "foundation/json/json.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::testing {

// Chunk path ("ConversationWebChunks/a.js") to its bytes; a map, so in path order.
using ConversationWebChunks = std::map<std::string, std::string>;

inline foundation::Json conversationWebChunkInventory(const ConversationWebChunks& chunks) {
  foundation::JsonArray resources;
  std::size_t offset = 0;
  for (const auto& [path, bytes] : chunks) {
    resources.push_back(foundation::JsonObject{
        {"path", path}, {"offset", static_cast<long long>(offset)}, {"length", static_cast<long long>(bytes.size())}});
    offset += bytes.size();
  }
  return foundation::JsonObject{
      {"schemaVersion", 1}, {"archive", "WayfernConversationChunks.bin"}, {"resources", std::move(resources)}};
}

inline std::string conversationWebChunkArchiveBytes(const ConversationWebChunks& chunks) {
  std::string archive;
  for (const auto& [path, bytes] : chunks) archive += bytes;
  return archive;
}

inline void writeConversationWebChunks(const std::filesystem::path& resources, const foundation::Json& inventory,
                                       std::string_view archive) {
  foundation::testing::writeTestFile(resources / "WayfernConversationChunkInventory.json",
                                     *foundation::writeJson(inventory));
  foundation::testing::writeTestFile(resources / "WayfernConversationChunks.bin", archive);
}

inline void writeConversationWebChunks(const std::filesystem::path& resources, const ConversationWebChunks& chunks) {
  writeConversationWebChunks(resources, conversationWebChunkInventory(chunks), conversationWebChunkArchiveBytes(chunks));
}

}  // namespace wayfern::testing
