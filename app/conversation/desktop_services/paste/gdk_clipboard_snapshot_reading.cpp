#include "app/conversation/desktop_services/paste/gdk_clipboard_snapshot_reading.hpp"

#include <gdk/gdk.h>

#include <filesystem>
#include <optional>

#include "app/conversation/desktop_services/paste/conversation_paste_reading.hpp"
#include "app/conversation/desktop_services/paste/conversation_pasted_file_naming.hpp"
#include "app/conversation/desktop_services/paste/gdk_representation_reading.hpp"

namespace wayfern {
namespace {

bool isOffered(const std::vector<std::string>& offered, std::string_view type) {
  return std::find(offered.begin(), offered.end(), type) != offered.end();
}

// The offered types a declared file's data may be read from, best first.
std::optional<std::string> declaredFileType(const std::vector<std::string>& offered, const ConversationAttachmentPasteFile& file) {
  std::vector<std::string> expected;
  if (!file.mediaType.empty()) expected.push_back(file.mediaType);
  const auto extension = std::filesystem::path(file.name).extension().string();
  if (extension.size() > 1) {
    if (auto type = mediaTypeOfExtension(extension.substr(1))) expected.push_back(*type);
  }
  for (const auto& type : offered) {
    for (const auto& wanted : expected) {
      if (type == wanted || g_content_type_is_a(type.c_str(), wanted.c_str())) return type;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> fileURLsOfURIList(std::string_view list) {
  std::vector<std::string> urls;
  while (!list.empty()) {
    const auto end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("file:")) urls.emplace_back(line);
  }
  return urls;
}

boost::asio::awaitable<ConversationPasteboardSnapshot> readGdkClipboardSnapshot(
    GdkClipboard* clipboard, const std::vector<ConversationAttachmentPasteFile>& declaredFiles, foundation::Clock& clock) {
  ConversationPasteboardSnapshot snapshot;
  const std::vector<std::string> offered = offeredMediaTypes(gdk_clipboard_get_formats(clipboard));
  if (offered.empty()) co_return snapshot;

  for (const char* listType : {"text/uri-list", "x-special/gnome-copied-files"}) {
    if (!isOffered(offered, listType)) continue;
    if (auto list = co_await readGdkRepresentation(G_OBJECT(clipboard), listType, largestOfferedFileListByteCount, clock)) {
      snapshot.fileURLs = fileURLsOfURIList(*list);
    }
    if (!snapshot.fileURLs.empty()) co_return snapshot;
  }

  // The owner offers one item in several forms; only the forms a paste can use are read.
  std::vector<std::string> wanted;
  for (const auto& file : declaredFiles) {
    if (auto type = declaredFileType(offered, file); type && !isOffered(wanted, *type)) wanted.push_back(*type);
  }
  if (auto type = preferredOfferedImageType(offered); type && !isOffered(wanted, *type)) wanted.push_back(*type);
  ConversationPasteboardItem item;
  for (const auto& type : wanted) {
    if (auto bytes = co_await readGdkRepresentation(G_OBJECT(clipboard), type, pasteLargestRawByteCount, clock)) {
      item.representations.emplace_back(type, std::move(*bytes));
    }
  }
  snapshot.items.push_back(std::move(item));
  co_return snapshot;
}

}  // namespace wayfern
