// Serving a 5 MB attached image to the page through the attachment-image scheme: the path token
// decoded, the authorisation checked, the file opened without following links, read whole in one
// bounded read and its header probed. Baseline: the same file read whole in one read of its size.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern::bench {
namespace {

// Noise does not compress: a 1200 x 1100 RGBA PNG of it is a little over 5 MB.
std::filesystem::path writeNoisePNG(const std::filesystem::path& directory) {
  constexpr int width = 1200;
  constexpr int height = 1100;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  std::mt19937 random(47);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const auto bytes = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)) * height;
  for (std::size_t index = 0; index < bytes; ++index) pixels[index] = static_cast<guchar>(random());
  const auto path = directory / "attached.png";
  gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return path;
}

void AttachmentImageSchemeServingOfFiveMegabytes(benchmark::State& state) {
  foundation::testing::TemporaryDirectory directory;
  const auto image = writeNoisePNG(directory.path());
  ConversationFileAccessHandlers handlers(std::nullopt);
  handlers.attachmentImageAccess.authorize({image.string()});
  const std::string url = "corvane-talvo-attachment-image://media/" + foundation::base64URLEncode(image.string());
  std::size_t served = 0;
  measureSideBySide(
      state,
      [&] {
        const auto start = std::chrono::steady_clock::now();
        const auto response = handlers.serve("corvane-talvo-attachment-image", url);
        const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (!response) state.SkipWithError("the image was not served");
        served = response ? response->bytes.size() : 0;
        return elapsed;
      },
      [&] {
        const auto start = std::chrono::steady_clock::now();
        std::ifstream file(image, std::ios::binary);
        std::string bytes(std::filesystem::file_size(image), '\0');
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      });
  state.counters["bytes"] = static_cast<double>(served);
}
BENCHMARK(AttachmentImageSchemeServingOfFiveMegabytes)->Iterations(wayfern::bench::measuredOrShort(21));

}  // namespace
}  // namespace wayfern::bench
