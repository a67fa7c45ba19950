// A 16 MiB viewport capture checked as the provider checks a Page.captureScreenshot answer: the base64
// shape and alphabet, the budget, the canonical decode and the PNG's IHDR header, against a plain strict
// base64 decode of the same text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/page_operations/screenshot/screenshot_capture_decoding.hpp"
#include "foundation/text/base64.hpp"

namespace {

// The most one capture may decode to: a PNG signature and IHDR of 1280 x 800, then bytes that stand for
// the compressed image.
std::vector<std::uint8_t> largestCapture() {
  std::vector<std::uint8_t> bytes{137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0,   0,  5,  0,  0,  0,  3,  32, 8, 6, 0, 0,  0,   0,   0,   0,   0};
  bytes.reserve(browser_provider::kScreenshotCaptureBytesMaximum);
  std::uint32_t state = 2'463'534'242u;
  while (bytes.size() < browser_provider::kScreenshotCaptureBytesMaximum) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    bytes.push_back(static_cast<std::uint8_t>(state));
  }
  return bytes;
}

void SixteenMiBCaptureCheckedAgainstAPlainBase64Decode(benchmark::State& state) {
  const browser_provider::BrowserProgramJSONValue answer(
      foundation::JsonObject{{"data", foundation::base64Encode(largestCapture())}});
  const std::string& text = *answer.findString("data");
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto checked = browser_provider::decodeScreenshotCapture(answer);
        if (!checked || checked->width != 1280) state.SkipWithError("the capture was refused");
        benchmark::DoNotOptimize(checked);
      },
      [&] {
        auto decoded = foundation::base64Decode(text);
        if (!decoded) state.SkipWithError("the text did not decode");
        benchmark::DoNotOptimize(decoded);
      });
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(SixteenMiBCaptureCheckedAgainstAPlainBase64Decode)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(30));

}  // namespace

BENCHMARK_MAIN();
