#include "app/conversation/page_bridge/archive/conversation_web_bundle_loader.hpp"

#include <boost/url/parse.hpp>

#include <array>
#include <system_error>

#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {
namespace {

using Failure = ConversationWebBundleFailure;

struct BundleFileEntry {
  std::string_view urlPath;
  std::string_view name;
  std::string_view extension;
  std::string_view mimeType;
  bool isText;
};

constexpr std::array kBundleFiles{
    BundleFileEntry{"/WayfernConversation.html", "WayfernConversation", "html", "text/html", true},
    BundleFileEntry{"/WayfernConversation.css", "WayfernConversation", "css", "text/css", true},
    BundleFileEntry{"/WayfernConversation.js", "WayfernConversation", "js", "text/javascript", true},
    BundleFileEntry{"/CormorantGaramond-SemiBold.otf", "CormorantGaramond-SemiBold", "otf", "font/otf", false},
    BundleFileEntry{"/DMSans-Variable.ttf", "DMSans-Variable", "ttf", "font/ttf", false},
    // The colour emoji font, which the page's style sheet names for the emoji code points.
    BundleFileEntry{"/NotoColorEmoji.ttf", "NotoColorEmoji", "ttf", "font/ttf", false},
};
constexpr std::string_view kTextEncoding = "utf-8";
constexpr std::string_view kChunkMimeType = "text/javascript";
// Far above any page file; a file beyond it is unreadable rather than loaded whole.
constexpr std::size_t kBundleFileMaximumBytes = 64 * 1024 * 1024;

std::unexpected<Failure> bundleFailure(Failure::Case kind, std::string_view path = {}) {
  return std::unexpected(Failure{kind, std::string(path)});
}

}  // namespace

std::expected<std::string, ConversationWebBundleFailure> conversationWebBundleRequestPath(std::string_view url) {
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return bundleFailure(Failure::Case::invalidRequest);
  if (parsed->scheme() != kConversationWebBundleScheme || !parsed->has_authority() ||
      parsed->encoded_host() != kConversationWebBundleHost || parsed->has_query() || parsed->has_fragment()) {
    return bundleFailure(Failure::Case::invalidRequest);
  }
  return std::string(parsed->path());
}

std::optional<std::filesystem::path> ConversationWebBundleLoader::locate(std::string_view name,
                                                                         std::string_view extension) const {
  std::filesystem::path file = resourcesDirectory_ / (std::string(name) + "." + std::string(extension));
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  return file;
}

std::expected<ConversationWebBundleResource, ConversationWebBundleFailure> ConversationWebBundleLoader::loadResource(
    std::string_view path) {
  for (const BundleFileEntry& entry : kBundleFiles) {
    if (entry.urlPath != path) continue;
    const auto file = locate(entry.name, entry.extension);
    if (!file) break;  // a missing page file may still be a chunk
    auto contents = foundation::readRegularFile(*file, kBundleFileMaximumBytes);
    if (!contents) return bundleFailure(Failure::Case::resourceUnreadable, path);
    return ConversationWebBundleResource{
        std::move(contents->bytes), std::string(entry.mimeType),
        entry.isText ? std::optional<std::string>(kTextEncoding) : std::nullopt};
  }
  auto chunk = loadChunkResource(path);
  if (!chunk) return std::unexpected(std::move(chunk).error());
  if (!*chunk) return bundleFailure(Failure::Case::resourceUnavailable, path);
  return std::move(**chunk);
}

std::expected<std::optional<ConversationWebBundleResource>, ConversationWebBundleFailure>
ConversationWebBundleLoader::loadChunkResource(std::string_view path) {
  const std::string_view relative = path.empty() ? path : path.substr(1);
  if (!relative.starts_with(kConversationWebChunkPathPrefix)) return std::nullopt;
  if (!isValidConversationWebChunkPath(relative)) return bundleFailure(Failure::Case::resourceUnavailable, path);
  const auto archive = loadChunkArchive();
  if (!archive) return std::unexpected(archive.error());
  auto bytes = (*archive)->chunk(relative);
  if (!bytes) return bundleFailure(Failure::Case::resourceUnavailable, path);
  return ConversationWebBundleResource{std::move(*bytes), std::string(kChunkMimeType), std::string(kTextEncoding)};
}

std::expected<const ConversationWebChunkArchive*, ConversationWebBundleFailure>
ConversationWebBundleLoader::loadChunkArchive() {
  if (loadedChunkArchive_) return &*loadedChunkArchive_;
  const auto inventory = locate("WayfernConversationChunkInventory", "json");
  if (!inventory) return bundleFailure(Failure::Case::chunkInventoryUnavailable);
  const auto archiveFile = locate("WayfernConversationChunks", "bin");
  if (!archiveFile) return bundleFailure(Failure::Case::chunkArchiveUnavailable);
  auto archive = ConversationWebChunkArchive::load(*inventory, *archiveFile);
  if (!archive) return std::unexpected(std::move(archive).error());
  loadedChunkArchive_.emplace(std::move(*archive));
  return &*loadedChunkArchive_;
}

}  // namespace wayfern
