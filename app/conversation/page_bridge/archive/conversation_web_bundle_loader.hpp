#pragma once
// Resolves a request of the conversation page's archive scheme to bytes: the page's five files are
// plain resources, read on every request; the script chunks come from the archive, loaded at the
// first chunk request and kept. Not thread-safe: one loader resolves one request at a time, off the
// main thread.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/conversation/page_bridge/archive/conversation_web_bundle_failure.hpp"
#include "app/conversation/page_bridge/archive/conversation_web_chunk_archive.hpp"

namespace wayfern {

inline constexpr std::string_view kConversationWebBundleScheme = "wayfern-conversation";
inline constexpr std::string_view kConversationWebBundleHost = "bundle";
inline constexpr std::string_view kConversationDocumentURL = "wayfern-conversation://bundle/WayfernConversation.html";

struct ConversationWebBundleResource {
  std::string data;
  std::string mimeType;
  std::optional<std::string> textEncodingName;  // none for fonts
  friend bool operator==(const ConversationWebBundleResource&, const ConversationWebBundleResource&) = default;
};

// The request's decoded path when the address is of this scheme and host, without query or fragment;
// `invalidRequest` otherwise.
std::expected<std::string, ConversationWebBundleFailure> conversationWebBundleRequestPath(std::string_view url);

class ConversationWebBundleLoader {
 public:
  // `resourcesDirectory`: the application's resources, where a resource "name" of type "ext" is the
  // file "name.ext".
  explicit ConversationWebBundleLoader(std::filesystem::path resourcesDirectory)
      : resourcesDirectory_(std::move(resourcesDirectory)) {}

  // `path`: the request's decoded path, leading "/" included.
  std::expected<ConversationWebBundleResource, ConversationWebBundleFailure> loadResource(std::string_view path);
  // Nothing when the path is not under the chunk prefix.
  std::expected<std::optional<ConversationWebBundleResource>, ConversationWebBundleFailure> loadChunkResource(
      std::string_view path);
  std::expected<const ConversationWebChunkArchive*, ConversationWebBundleFailure> loadChunkArchive();

 private:
  // The resource's file when it exists as a regular file.
  std::optional<std::filesystem::path> locate(std::string_view name, std::string_view extension) const;

  std::filesystem::path resourcesDirectory_;
  std::optional<ConversationWebChunkArchive> loadedChunkArchive_;
};

}  // namespace wayfern
