// One alignment of two consecutive 1600 x 1000 pages of a scan (three quarters of a page scrolled), timed
// side by side with decoding the two page images, which any alignment reading its pages must do.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/short_run.hpp"
#include "platform/image_codec/captured_image_decoding.hpp"
#include "app/computer_use/scan_scroll/alignment/scan_scroll_alignment.hpp"
#include "app/computer_use/scan_scroll/alignment/testing/scan_scroll_alignment_test_pages.hpp"
#include "bench/side_by_side.hpp"

namespace {

void AlignmentOfTwo1600x1000PagesAgainstDecodingThem(benchmark::State& state) {
  const auto document = wayfern::testing::distinctLinesDocument(1600, 2000);
  const auto previous = wayfern::testing::imagePage(wayfern::testing::imageRows(document, 0, 1000));
  const auto current = wayfern::testing::imagePage(wayfern::testing::imageRows(document, 750, 1000));
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        const auto alignment = wayfern::MacOSComputerScanScrollAlignment::align(previous, current,
                                                                                wayfern::ComputerSearchDirection::down, true);
        if (alignment.visualTranslation != 750) std::abort();  // a figure of a failed alignment measures nothing
        benchmark::DoNotOptimize(alignment);
      },
      [&] {
        auto previousImage = wayfern::decodeCapturedImage(*previous.regionPNG);
        auto currentImage = wayfern::decodeCapturedImage(*current.regionPNG);
        if (!previousImage || !currentImage) std::abort();
        benchmark::DoNotOptimize(previousImage);
        benchmark::DoNotOptimize(currentImage);
      });
}

}  // namespace

BENCHMARK(AlignmentOfTwo1600x1000PagesAgainstDecodingThem)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(21));
