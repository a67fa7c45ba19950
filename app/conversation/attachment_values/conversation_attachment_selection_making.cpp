#include "app/conversation/attachment_values/conversation_attachment_selection_making.hpp"

#include <filesystem>
#include <memory>

#include <gio/gio.h>

namespace wayfern {

namespace {

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFreeRelease {
  void operator()(gpointer memory) const { g_free(memory); }
};

// "/a/b/../c/" as "/a/c": what the page and the authorised sets compare.
std::string standardized(const std::string& path) {
  auto normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
  return normal;
}

}  // namespace

std::expected<std::optional<ConversationAttachmentSelection>, ConversationAttachmentResourceReadError>
makeAttachmentSelection(std::string_view fileURL, ConversationAttachmentPickerKind kind) {
  const std::string url(fileURL);
  if (url.find('\0') != std::string::npos || !g_str_has_prefix(url.c_str(), "file:")) return std::nullopt;
  std::unique_ptr<char, GFreeRelease> decoded(g_filename_from_uri(url.c_str(), nullptr, nullptr));
  if (!decoded) return std::nullopt;
  const std::string raw(decoded.get());
  if (raw.empty() || raw.front() != '/' || raw.find('\0') != std::string::npos) return std::nullopt;
  const std::string path = standardized(raw);
  const std::string name = std::filesystem::path(path).filename().string();
  if (name.empty()) return std::nullopt;

  std::unique_ptr<GFile, GObjectRelease> file(g_file_new_for_path(path.c_str()));
  GError* error = nullptr;
  std::unique_ptr<GFileInfo, GObjectRelease> info(g_file_query_info(
      file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NONE,
      nullptr, &error));
  if (!info) {
    ConversationAttachmentResourceReadError failure{error ? error->message : "the file's type could not be read"};
    g_clear_error(&error);
    return std::unexpected(std::move(failure));
  }
  const bool isDirectory = g_file_info_get_file_type(info.get()) == G_FILE_TYPE_DIRECTORY;
  auto chosenKind = kind;
  if (kind == ConversationAttachmentPickerKind::filesAndFolders && !isDirectory) {
    const char* contentType = g_file_info_get_attribute_string(info.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE);
    if (contentType && g_content_type_is_mime_type(contentType, "image/*")) {
      chosenKind = ConversationAttachmentPickerKind::images;
    } else if (contentType && g_content_type_is_mime_type(contentType, "audio/*")) {
      chosenKind = ConversationAttachmentPickerKind::audio;
    }
  }
  return ConversationAttachmentSelection{foundation::Uuid::random(), chosenKind, name, path, isDirectory};
}

}  // namespace wayfern
