#include "app/conversation/desktop_services/file_access/conversation_image_probe.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace wayfern {
namespace {

constexpr std::size_t kImageProbeChunkBytes = 65'536;

struct ImageProbeSize {
  int width = 0;
  int height = 0;
  bool known = false;
};

// Asking for a size of zero makes the decoders stop before they allocate the pixels.
void recordProbedSize(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* size = static_cast<ImageProbeSize*>(data);
  *size = {width, height, true};
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

std::optional<std::string> imageMimeTypeOf(GdkPixbufFormat* format) {
  if (format == nullptr) return std::nullopt;
  gchar** types = gdk_pixbuf_format_get_mime_types(format);
  std::optional<std::string> found;
  for (gchar** type = types; type != nullptr && *type != nullptr; ++type) {
    if (std::string_view(*type).starts_with("image/")) {
      found = *type;
      break;
    }
  }
  g_strfreev(types);
  return found;
}

}  // namespace

std::optional<ConversationImageProbe> probeConversationImage(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  ImageProbeSize size;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(recordProbedSize), &size);
  // Fed in pieces until the header gave the size: the pixels are never decoded whole.
  bool failed = false;
  for (std::size_t offset = 0; offset < bytes.size() && !size.known && !failed;) {
    const std::size_t count = std::min(kImageProbeChunkBytes, bytes.size() - offset);
    GError* error = nullptr;
    if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + offset), count, &error)) {
      failed = !size.known;  // the refusal of the zero size ends a write after the header
      g_clear_error(&error);
    }
    offset += count;
  }
  // The loader picks its decoder once it holds enough bytes or is closed; closing early reports the
  // image incomplete, which does not matter once the header was read.
  gdk_pixbuf_loader_close(loader, nullptr);
  std::optional<std::string> mimeType = imageMimeTypeOf(gdk_pixbuf_loader_get_format(loader));
  g_object_unref(loader);
  if (failed || !size.known || !mimeType) return std::nullopt;
  return ConversationImageProbe{std::move(*mimeType), size.width, size.height};
}

}  // namespace wayfern
