// PNG encoding of one screen-sized capture, timed side by side with libpng's own whole-image writer at
// its default settings on the same pixels.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdlib>
#include <random>

#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"

namespace {

// A window-like picture: flat panels and bars, with rows of small glyph-like marks on them, as an X
// server hands it over (blue, green, red, unused).
wayfern::CapturedImage screenLikeCapture(std::uint32_t width, std::uint32_t height) {
  wayfern::CapturedImage image{width, height, static_cast<std::size_t>(width) * 4, wayfern::CapturedImagePixelLayout::bgrx, {}};
  image.bytes.resize(image.bytesPerRow * height);
  std::mt19937 random(44);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      auto* pixel = image.bytes.data() + y * image.bytesPerRow + x * 4;
      const bool sidebar = x < 280;
      const bool toolbar = y < 64;
      std::uint8_t shade = sidebar ? 0xF2 : toolbar ? 0xE6 : 0xFF;
      const bool textLine = (y % 24) >= 6 && (y % 24) < 18 && (x % 220) < 180;
      if (textLine && random() % 5 == 0) shade = static_cast<std::uint8_t>(random() % 96);
      pixel[0] = shade, pixel[1] = shade, pixel[2] = static_cast<std::uint8_t>(shade - (toolbar ? 12 : 0)), pixel[3] = 0;
    }
  }
  return image;
}

void PngEncodingOfACaptureAgainstLibpngDefaults(benchmark::State& state) {
  const auto image = screenLikeCapture(1600, 1000);
  png_image description{};
  description.version = PNG_IMAGE_VERSION;
  description.width = image.width;
  description.height = image.height;
  description.format = PNG_FORMAT_BGRA;
  std::vector<std::uint8_t> baselineBytes(PNG_IMAGE_PNG_SIZE_MAX(description));
  std::size_t encodedSize = 0;
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto encoded = wayfern::encodeCapturedImage(image, 1, wayfern::ComputerCaptureImageFormat::png);
        if (!encoded) std::abort();  // the image is valid: a failure means nothing was measured
        encodedSize = encoded->size();
        benchmark::DoNotOptimize(encoded);
      },
      [&] {
        png_alloc_size_t size = baselineBytes.size();
        if (!png_image_write_to_memory(&description, baselineBytes.data(), &size, 0, image.bytes.data(),
                                       static_cast<png_int_32>(image.bytesPerRow), nullptr)) {
          std::abort();
        }
        benchmark::DoNotOptimize(size);
      });
  state.counters["png_bytes"] = static_cast<double>(encodedSize);
}

}  // namespace

BENCHMARK(PngEncodingOfACaptureAgainstLibpngDefaults)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(21));
