#include "platform/desktop/x11/x11_window_screenshotter.hpp"

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

// The connection and the reads on it, one at a time.
struct X11WindowScreenshotter::Reader {
  static constexpr std::chrono::seconds kReadTimeout{4};

  std::optional<WindowPixels> read(const WindowScreenshotRequest& request);
  std::optional<std::pair<xcb_window_t, DesktopPoint>> topLevelOf(xcb_window_t window, X11Deadline deadline);

  std::unique_ptr<XcbConnection> connection_;
  std::mutex mutex_;
};

std::expected<std::unique_ptr<X11WindowScreenshotter>, std::string> X11WindowScreenshotter::open(
    const std::string& displayName, foundation::BlockingExecutor& blocking) {
  auto connection = XcbConnection::open(displayName);
  if (!connection) return std::unexpected("cannot open display \"" + displayName + "\" for window images: " + connection.error().describe());
  auto* raw = (*connection)->raw();
  const auto deadline = std::chrono::steady_clock::now() + Reader::kReadTimeout;
  const auto version = (*connection)->reply<xcb_composite_query_version_reply_t>(
      xcb_composite_query_version(raw, XCB_COMPOSITE_MAJOR_VERSION, XCB_COMPOSITE_MINOR_VERSION), deadline);
  if (!version) {
    return std::unexpected("display \"" + displayName + "\" has no Composite extension, so covered windows cannot be captured; start the X server with it");
  }
  xcb_composite_redirect_subwindows(raw, (*connection)->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  // Another client (a compositing manager) may hold the manual redirection already: windows are off
  // screen either way, so the error of this request is not waited for.
  xcb_flush(raw);
  auto reader = std::make_shared<Reader>();
  reader->connection_ = std::move(*connection);
  return std::unique_ptr<X11WindowScreenshotter>(new X11WindowScreenshotter(std::move(reader), blocking));
}

X11WindowScreenshotter::X11WindowScreenshotter(std::shared_ptr<Reader> reader, foundation::BlockingExecutor& blocking)
    : reader_(std::move(reader)), blocking_(blocking) {}

X11WindowScreenshotter::~X11WindowScreenshotter() = default;

void X11WindowScreenshotter::capture(WindowScreenshotRequest request, std::function<void(std::optional<WindowPixels>)> completion) {
  blocking_.post([reader = reader_, request, completion = std::move(completion)] { completion(reader->read(request)); });
}

// The window's ancestor just below the root (the window manager's frame, or the window itself) and its
// origin on the root: the redirected window whose pixmap holds the frame and its decorations.
std::optional<std::pair<xcb_window_t, DesktopPoint>> X11WindowScreenshotter::Reader::topLevelOf(xcb_window_t window, X11Deadline deadline) {
  auto* raw = connection_->raw();
  for (int depth = 0; depth < 16; ++depth) {
    const auto tree = connection_->reply<xcb_query_tree_reply_t>(xcb_query_tree(raw, window), deadline);
    if (!tree) return std::nullopt;
    if (tree->get()->parent == connection_->root() || tree->get()->parent == XCB_NONE) break;
    window = tree->get()->parent;
  }
  const auto origin = connection_->reply<xcb_translate_coordinates_reply_t>(
      xcb_translate_coordinates(raw, window, connection_->root(), 0, 0), deadline);
  if (!origin) return std::nullopt;
  return std::pair{window, DesktopPoint{double(origin->get()->dst_x), double(origin->get()->dst_y)}};
}

std::optional<WindowPixels> X11WindowScreenshotter::Reader::read(const WindowScreenshotRequest& request) {
  if (request.outputWidth == 0 || request.outputHeight == 0 || request.outputWidth > 32767 || request.outputHeight > 32767) {
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
  const auto topLevel = topLevelOf(request.windowID, deadline);
  if (!topLevel) return std::nullopt;  // gone
  const auto source = request.sourceRect.value_or(DesktopRect{});
  const auto left = std::floor(request.frame.x + source.x - topLevel->second.x);
  const auto top = std::floor(request.frame.y + source.y - topLevel->second.y);
  if (!(left >= -32768 && left <= 32767 && top >= -32768 && top <= 32767)) return std::nullopt;
  const auto image = connection_->reply<xcb_get_image_reply_t>(
      xcb_get_image(connection_->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, topLevel->first, static_cast<std::int16_t>(left),
                    static_cast<std::int16_t>(top), static_cast<std::uint16_t>(request.outputWidth),
                    static_cast<std::uint16_t>(request.outputHeight), ~0u),
      deadline);
  if (!image) return std::nullopt;  // unmapped (minimised), gone, or the frame reaches outside the window
  const auto length = static_cast<std::size_t>(xcb_get_image_data_length(image->get()));
  const auto depth = image->get()->depth;
  const std::size_t bytesPerRow = length / request.outputHeight;
  if ((depth != 24 && depth != 32) || bytesPerRow < std::size_t{request.outputWidth} * 4 || bytesPerRow * request.outputHeight != length) {
    return std::nullopt;  // only 32-bit pixels are taken apart here
  }
  const auto* data = xcb_get_image_data(image->get());
  return WindowPixels{request.outputWidth, request.outputHeight, bytesPerRow, std::vector<std::uint8_t>(data, data + length)};
}

}  // namespace platform
