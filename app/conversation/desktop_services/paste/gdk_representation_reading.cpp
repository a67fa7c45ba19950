#include "app/conversation/desktop_services/paste/gdk_representation_reading.hpp"

#include <gdk/gdk.h>

#include <algorithm>
#include <memory>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

constexpr gsize readChunkByteCount = 1'048'576;

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename T>
using Reply = std::shared_ptr<foundation::OneShot<T>>;

// The stream the owner answers a request for `mediaType` with, or nothing.
boost::asio::awaitable<std::unique_ptr<GInputStream, ObjectRelease>> openRepresentation(GObject* owner,
                                                                                       const std::string& mediaType,
                                                                                       GCancellable* cancellable) {
  // Owned by the reply, so a stream that arrives after the bound passed is released with it.
  using Stream = std::unique_ptr<GInputStream, ObjectRelease>;
  auto reply = std::make_shared<foundation::OneShot<Stream>>();
  const char* types[] = {mediaType.c_str(), nullptr};
  if (GDK_IS_CLIPBOARD(owner)) {
    gdk_clipboard_read_async(
        GDK_CLIPBOARD(owner), types, G_PRIORITY_DEFAULT, cancellable,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Reply<Stream>> held(static_cast<Reply<Stream>*>(data));
          (*held)->resume(Stream(gdk_clipboard_read_finish(GDK_CLIPBOARD(source), result, nullptr, nullptr)));
        },
        new Reply<Stream>(reply));
  } else {
    gdk_drop_read_async(
        GDK_DROP(owner), types, G_PRIORITY_DEFAULT, cancellable,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Reply<Stream>> held(static_cast<Reply<Stream>*>(data));
          (*held)->resume(Stream(gdk_drop_read_finish(GDK_DROP(source), result, nullptr, nullptr)));
        },
        new Reply<Stream>(reply));
  }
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
boost::asio::awaitable<std::optional<std::string>> readWhole(GObject* owner, std::string mediaType,
                                                             std::size_t limit, GCancellable* cancellable) {
  auto stream = co_await openRepresentation(owner, mediaType, cancellable);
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
}  // namespace

boost::asio::awaitable<std::optional<std::string>> readGdkRepresentation(GObject* owner, std::string mediaType,
                                                                         std::size_t limit, foundation::Clock& clock) {
  using namespace boost::asio::experimental::awaitable_operators;
  std::unique_ptr<GCancellable, ObjectRelease> cancellable(g_cancellable_new());
  auto read = co_await (readWhole(owner, std::move(mediaType), limit, cancellable.get()) ||
                        clock.sleepFor(clipboardReadBound));
  g_cancellable_cancel(cancellable.get());
  if (read.index() != 0) co_return std::nullopt;
  co_return std::get<0>(std::move(read));
}

std::vector<std::string> offeredMediaTypes(GdkContentFormats* formats) {
  std::vector<std::string> offered;
  gsize count = 0;
  const char* const* types = gdk_content_formats_get_mime_types(formats, &count);
  for (gsize index = 0; index < count; ++index) offered.emplace_back(types[index]);
  return offered;
}

std::optional<std::string> preferredOfferedImageType(const std::vector<std::string>& offered) {
  for (const char* preferred : {"image/png", "image/jpeg", "image/gif"}) {
    if (std::find(offered.begin(), offered.end(), preferred) != offered.end()) return std::string(preferred);
  }
  for (const auto& type : offered) {
    if (type.starts_with("image/")) return type;
  }
  return std::nullopt;
}

}  // namespace wayfern
