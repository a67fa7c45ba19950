#include "app/conversation/desktop_services/paste/gdk_clipboard_snapshot_reading.hpp"

#include <gdk/gdk.h>

#include <filesystem>
#include <memory>
#include <optional>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "app/conversation/desktop_services/paste/conversation_paste_reading.hpp"
#include "app/conversation/desktop_services/paste/conversation_pasted_file_naming.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

constexpr std::size_t largestFileListByteCount = 1'048'576;
constexpr gsize readChunkByteCount = 1'048'576;

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename T>
using Reply = std::shared_ptr<foundation::OneShot<T>>;

// The stream the owner answers a request for `mediaType` with, or nothing.
boost::asio::awaitable<std::unique_ptr<GInputStream, ObjectRelease>> openRepresentation(GdkClipboard* clipboard,
                                                                                       const std::string& mediaType,
                                                                                       GCancellable* cancellable) {
  // Owned by the reply, so a stream that arrives after the bound passed is released with it.
  using Stream = std::unique_ptr<GInputStream, ObjectRelease>;
  auto reply = std::make_shared<foundation::OneShot<Stream>>();
  const char* types[] = {mediaType.c_str(), nullptr};
  gdk_clipboard_read_async(
      clipboard, types, G_PRIORITY_DEFAULT, cancellable,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Reply<Stream>> held(static_cast<Reply<Stream>*>(data));
        (*held)->resume(Stream(gdk_clipboard_read_finish(GDK_CLIPBOARD(source), result, nullptr, nullptr)));
      },
      new Reply<Stream>(reply));
  co_return co_await reply->wait();
}

struct BytesRelease {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using Chunk = std::unique_ptr<GBytes, BytesRelease>;

boost::asio::awaitable<Chunk> readChunk(GInputStream* stream, GCancellable* cancellable) {
  auto reply = std::make_shared<foundation::OneShot<Chunk>>();
  g_input_stream_read_bytes_async(
      stream, readChunkByteCount, G_PRIORITY_DEFAULT, cancellable,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Reply<Chunk>> held(static_cast<Reply<Chunk>*>(data));
        (*held)->resume(Chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, nullptr)));
      },
      new Reply<Chunk>(reply));
  co_return co_await reply->wait();
}

// The whole representation, or nothing when the owner refuses, fails or sends more than `limit` bytes.
boost::asio::awaitable<std::optional<std::string>> readWhole(GdkClipboard* clipboard, std::string mediaType,
                                                             std::size_t limit, GCancellable* cancellable) {
  auto stream = co_await openRepresentation(clipboard, mediaType, cancellable);
  if (!stream) co_return std::nullopt;
  std::string bytes;
  for (;;) {
    const Chunk chunk = co_await readChunk(stream.get(), cancellable);
    if (!chunk) co_return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
    if (size > 0 && bytes.size() + size <= limit) bytes.append(data, size);
    if (size == 0) co_return bytes;
    if (bytes.size() + size > limit) co_return std::nullopt;
  }
}

// One read against its bound; an owner that never answers is cancelled.
boost::asio::awaitable<std::optional<std::string>> readBounded(GdkClipboard* clipboard, std::string mediaType,
                                                               std::size_t limit, foundation::Clock& clock) {
  using namespace boost::asio::experimental::awaitable_operators;
  std::unique_ptr<GCancellable, ObjectRelease> cancellable(g_cancellable_new());
  auto read = co_await (readWhole(clipboard, std::move(mediaType), limit, cancellable.get()) ||
                        clock.sleepFor(clipboardReadBound));
  g_cancellable_cancel(cancellable.get());
  if (read.index() != 0) co_return std::nullopt;
  co_return std::get<0>(std::move(read));
}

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

std::optional<std::string> imageType(const std::vector<std::string>& offered) {
  for (const char* preferred : {"image/png", "image/jpeg", "image/gif"}) {
    if (isOffered(offered, preferred)) return std::string(preferred);
  }
  for (const auto& type : offered) {
    if (type.starts_with("image/")) return type;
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
  std::vector<std::string> offered;
  gsize count = 0;
  const char* const* types = gdk_content_formats_get_mime_types(gdk_clipboard_get_formats(clipboard), &count);
  for (gsize index = 0; index < count; ++index) offered.emplace_back(types[index]);
  if (offered.empty()) co_return snapshot;

  for (const char* listType : {"text/uri-list", "x-special/gnome-copied-files"}) {
    if (!isOffered(offered, listType)) continue;
    if (auto list = co_await readBounded(clipboard, listType, largestFileListByteCount, clock)) {
      snapshot.fileURLs = fileURLsOfURIList(*list);
    }
    if (!snapshot.fileURLs.empty()) co_return snapshot;
  }

  // The owner offers one item in several forms; only the forms a paste can use are read.
  std::vector<std::string> wanted;
  for (const auto& file : declaredFiles) {
    if (auto type = declaredFileType(offered, file); type && !isOffered(wanted, *type)) wanted.push_back(*type);
  }
  if (auto type = imageType(offered); type && !isOffered(wanted, *type)) wanted.push_back(*type);
  ConversationPasteboardItem item;
  for (const auto& type : wanted) {
    if (auto bytes = co_await readBounded(clipboard, type, pasteLargestRawByteCount, clock)) {
      item.representations.emplace_back(type, std::move(*bytes));
    }
  }
  snapshot.items.push_back(std::move(item));
  co_return snapshot;
}

}  // namespace wayfern
