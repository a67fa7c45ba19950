// A 10 MB image another program put on the X clipboard, pasted to its attachment: the clipboard read
// over the display, the staging write, the move into the workspace and the selection. Timed side by
// side with a plain copy of the same file within the workspace's file system.
#include <benchmark/benchmark.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>

#include "app/conversation/desktop_services/paste/macos_conversation_attachment_pasteboard.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace {

using namespace std::chrono_literals;

// Noise compresses poorly: a 1,830 x 1,830 picture is a PNG of about 10 MB.
void writeNoisePicture(const std::filesystem::path& path) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 1830, 1830);
  std::mt19937 random(47);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const auto length = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)) * 1830;
  for (std::size_t index = 0; index < length; ++index) pixels[index] = static_cast<guchar>(random());
  if (!gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, "compression", "1", nullptr)) std::abort();
  g_object_unref(pixbuf);
}

template <typename T>
T settle(boost::asio::io_context& io, std::future<T> result) {
  while (result.wait_for(0s) != std::future_status::ready) {
    io.run_one_for(1ms);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  return result.get();
}

void TenMegabyteClipboardImagePastedAgainstAFileCopy(benchmark::State& state) {
  auto session = platform::testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
  if (!session) return state.SkipWithError(session.error().c_str());
  auto target = platform::testing::DesktopTargetProgram::start(**session);
  if (!target) return state.SkipWithError(target.error().c_str());
  foundation::testing::TemporaryDirectory directory;
  const auto picture = directory.path() / "noise.png";
  writeNoisePicture(picture);
  const auto workspace = directory.path() / "workspace";
  std::filesystem::create_directories(workspace);
  if (!(*target)->expectOk("clipboard-set-files image/png " + picture.string())) return state.SkipWithError("no clipboard");
  ::setenv("GDK_BACKEND", "x11", 1);
  GdkDisplay* display = gdk_display_open((*session)->displayName().c_str());
  if (display == nullptr) return state.SkipWithError("no display");
  GdkClipboard* clipboard = gdk_display_get_clipboard(display);
  while (!gdk_content_formats_contain_mime_type(gdk_clipboard_get_formats(clipboard), "image/png")) {
    g_main_context_iteration(nullptr, TRUE);
  }

  boost::asio::io_context io;
  auto keepRunning = boost::asio::make_work_guard(io);
  foundation::SystemClock clock;
  foundation::BlockingExecutor blocking(1);
  {
    wayfern::MacOSConversationAttachmentPasteboard pasteboard({display, &clock, &blocking});
    std::size_t pastedBytes = 0;
    wayfern::bench::measureSideBySide(
        state,
        [&] {
          const auto start = std::chrono::steady_clock::now();
          auto outcome = settle(io, foundation::testing::futureOfAwaitable(
                                        io.get_executor(), pasteboard.readPaste(wayfern::ConversationAttachmentPasteSource::clipboard, {})));
          auto& pending = std::get<wayfern::ConversationAttachmentPasteOutcome::Materialize>(outcome.value);
          auto result = settle(io, foundation::testing::futureOfAwaitable(
                                       io.get_executor(), pending.materialization->materialize(workspace, clock.continuousNow() + 10s)));
          const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
          const auto& selections = std::get<wayfern::ConversationAttachmentPasteResult::Selected>(result.value).selections;
          pastedBytes = std::filesystem::file_size(selections.at(0).path);
          std::filesystem::remove(selections.at(0).path);
          return elapsed;
        },
        [&] {
          const auto copy = workspace / "copy.png";
          const auto start = std::chrono::steady_clock::now();
          std::filesystem::copy_file(picture, copy);
          const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
          std::filesystem::remove(copy);
          return elapsed;
        });
    state.counters["image_bytes"] = static_cast<double>(pastedBytes);
  }
  gdk_display_close(display);
}
BENCHMARK(TenMegabyteClipboardImagePastedAgainstAFileCopy)->Iterations(wayfern::bench::measuredOrShort(10));

}  // namespace
