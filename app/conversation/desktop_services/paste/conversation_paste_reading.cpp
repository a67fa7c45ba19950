#include "app/conversation/desktop_services/paste/conversation_paste_reading.hpp"

#include <array>
#include <filesystem>

#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include "app/conversation/attachment_values/conversation_attachment_selection_making.hpp"
#include "app/conversation/desktop_services/paste/conversation_pasted_file_naming.hpp"

namespace wayfern {
namespace {

using Outcome = ConversationAttachmentPasteOutcome;
using PasteFailure = ConversationAttachmentPasteFailure;
using RawFiles = std::vector<MacOSConversationRawPasteboardFile>;

Outcome failedWith(PasteFailure failure) { return {Outcome::Failed{failure}}; }
Outcome failedWith(PasteFailure::Case kind) { return failedWith(PasteFailure{kind, std::nullopt}); }
PasteFailure tooMuchData() { return {PasteFailure::Case::workspaceWriteFailed, 27}; }

bool conformsTo(const std::string& mediaType, const std::string& expected) {
  return mediaType == expected || g_content_type_is_a(mediaType.c_str(), expected.c_str());
}

// Representations that only name files or carry text are never a file's data.
bool isReferenceOrText(const std::string& mediaType) {
  return mediaType == "text/uri-list" || mediaType == "x-special/gnome-copied-files" || mediaType == "text/x-moz-url" ||
         mediaType.starts_with("text/plain");
}

struct ItemData {
  const std::string* bytes;
  std::optional<std::string> mediaType;
};

std::optional<ItemData> pasteboardItemData(const ConversationAttachmentPasteFile& declared, const ConversationPasteboardItem& item) {
  const std::optional<std::string> expectedMedia =
      declared.mediaType.empty() ? std::nullopt : std::optional<std::string>(declared.mediaType);
  const auto extension = std::filesystem::path(declared.name).extension().string();
  const std::optional<std::string> expectedExtension =
      extension.size() > 1 ? mediaTypeOfExtension(extension.substr(1)) : std::nullopt;
  for (const auto& [type, bytes] : item.representations) {
    if (isReferenceOrText(type) || bytes.empty()) continue;
    const bool candidate = (expectedMedia && conformsTo(type, *expectedMedia)) ||
                           (expectedExtension && conformsTo(type, *expectedExtension));
    if (candidate) return ItemData{&bytes, type};
  }
  return std::nullopt;
}

std::expected<RawFiles, PasteFailure> rawPasteboardFiles(const std::vector<ConversationAttachmentPasteFile>& declaredFiles,
                                                         const ConversationPasteboardSnapshot& snapshot) {
  if (declaredFiles.empty()) return RawFiles{};
  if (snapshot.items.size() != declaredFiles.size()) return std::unexpected(PasteFailure{PasteFailure::Case::fileRepresentationUnavailable, std::nullopt});
  RawFiles files;
  std::uint64_t total = 0;
  for (std::size_t index = 0; index < declaredFiles.size(); ++index) {
    const auto data = pasteboardItemData(declaredFiles[index], snapshot.items[index]);
    if (!data) return std::unexpected(PasteFailure{PasteFailure::Case::fileRepresentationUnavailable, std::nullopt});
    total += data->bytes->size();
    if (total > pasteLargestRawByteCount) return std::unexpected(tooMuchData());
    files.push_back({sanitizedPastedFileName(declaredFiles[index].name, data->mediaType), *data->bytes});
  }
  return files;
}

std::optional<MacOSConversationRawPasteboardFile> clipboardImageFile(const ConversationPasteboardItem& item, std::size_t index) {
  const std::string base = index == 0 ? "clipboard-image" : fmt::format("clipboard-image-{}", index + 1);
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> unchanged{
      {{"image/png", "png"}, {"image/jpeg", "jpg"}, {"image/gif", "gif"}}};
  for (const auto& [type, extension] : unchanged) {
    const auto* bytes = item.data(type);
    if (bytes && !bytes->empty()) return MacOSConversationRawPasteboardFile{fmt::format("{}.{}", base, extension), *bytes};
  }
  for (const auto& [type, bytes] : item.representations) {
    if (!type.starts_with("image/") || bytes.empty() || bytes.size() > pasteLargestRawByteCount) continue;
    if (auto png = convertedToPNG(type, bytes)) return MacOSConversationRawPasteboardFile{base + ".png", std::move(*png)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> convertedToPNG(const std::string& mediaType, const std::string& bytes) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type(mediaType.c_str(), &error);
  if (loader == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  const bool decoded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error) &&
                       gdk_pixbuf_loader_close(loader, &error);
  g_clear_error(&error);
  std::optional<std::string> png;
  if (GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
    gchar* buffer = nullptr;
    gsize size = 0;
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr) && size > 0) png.emplace(buffer, size);
    g_clear_error(&error);
    g_free(buffer);
  }
  g_object_unref(loader);
  return png;
}

std::expected<RawFiles, PasteFailure> clipboardImageFiles(const ConversationPasteboardSnapshot& snapshot) {
  if (snapshot.items.size() > pasteLargestFileCount) return std::unexpected(PasteFailure{PasteFailure::Case::tooManyFiles, std::nullopt});
  RawFiles files;
  std::uint64_t total = 0;
  for (std::size_t index = 0; index < snapshot.items.size(); ++index) {
    auto image = clipboardImageFile(snapshot.items[index], index);
    if (!image) return RawFiles{};
    total += image->data.size();
    if (total > pasteLargestRawByteCount) return std::unexpected(tooMuchData());
    files.push_back(std::move(*image));
  }
  return files;
}

ConversationAttachmentPasteOutcome readPasteFromSnapshot(const ConversationPasteboardSnapshot& snapshot,
                                                         ConversationAttachmentPasteSource source,
                                                         const std::vector<ConversationAttachmentPasteFile>& declaredFiles,
                                                         const ConversationPasteMaterializationMaker& makeMaterialization) {
  if (declaredFiles.size() > pasteLargestFileCount) return failedWith(PasteFailure::Case::tooManyFiles);
  std::vector<ConversationAttachmentSelection> selections;
  for (const auto& url : snapshot.fileURLs) {
    auto selection = makeAttachmentSelection(url, ConversationAttachmentPickerKind::filesAndFolders);
    if (!selection || !*selection) return failedWith(PasteFailure::Case::invalidLocalFile);
    selections.push_back(std::move(**selection));
  }
  const auto& receivers = snapshot.promiseReceivers;
  if (selections.size() + receivers.size() > pasteLargestFileCount) return failedWith(PasteFailure::Case::tooManyFiles);
  if (!receivers.empty()) return {Outcome::Materialize{makeMaterialization(std::move(selections), receivers, {})}};
  if (!selections.empty()) return {Outcome::Selected{std::move(selections)}};

  RawFiles rawFiles;
  if (source == ConversationAttachmentPasteSource::drag || !declaredFiles.empty()) {
    auto declared = rawPasteboardFiles(declaredFiles, snapshot);
    if (!declared && source == ConversationAttachmentPasteSource::drag) return failedWith(declared.error());
    if (!declared) {
      const bool allImages = std::all_of(declaredFiles.begin(), declaredFiles.end(),
                                         [](const auto& file) { return file.mediaType.starts_with("image/"); });
      if (!allImages) return failedWith(declared.error());
      auto images = clipboardImageFiles(snapshot);
      if (!images) return failedWith(images.error());
      if (images->empty()) return failedWith(declared.error());
      rawFiles = std::move(*images);
    } else {
      rawFiles = std::move(*declared);
    }
  } else {
    auto images = clipboardImageFiles(snapshot);
    if (!images) return failedWith(images.error());
    rawFiles = std::move(*images);
  }
  if (rawFiles.empty()) {
    return declaredFiles.empty() ? Outcome{Outcome::NotHandled{}} : failedWith(PasteFailure::Case::fileRepresentationUnavailable);
  }
  return {Outcome::Materialize{makeMaterialization({}, {}, std::move(rawFiles))}};
}

}  // namespace wayfern
