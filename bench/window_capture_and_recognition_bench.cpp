// A 1600 x 1000 window of text on a display of the benchmark's own (Xvfb + openbox), timed side by side
// with the command-line tools a person would reach for on the same window:
// - its capture to PNG (the window's image read over XComposite and encoded) against `xwd` piped through
//   netpbm's converters to a PNG (goal: faster than the pair, and under 80 ms);
// - the recognition of its text by the capture's recogniser against the `tesseract` command on the same
//   image written as a PNG file (goal: within 1.1 times the command); the first call on a fresh
//   recogniser, which loads the language's model, is reported beside the median.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/window_list_shareable_content.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_window_screenshotter.hpp"
#include "platform/text_recognition/tesseract/tesseract_text_recognizer.hpp"

extern char** environ;

namespace {

constexpr std::uint32_t kWindowWidth = 1600;
constexpr std::uint32_t kWindowHeight = 1000;

[[noreturn]] void captureBenchFailed(const std::string& what) {
  std::cerr << "window capture benchmark: " << what << "\n";
  std::abort();
}

struct TextWindowBenchDesktop {
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  foundation::BlockingExecutor blocking{1};
  std::unique_ptr<platform::X11WindowScreenshotter> screenshotter;
  std::uint32_t window = 0;
  platform::DesktopRect frame;
  foundation::testing::TemporaryDirectory directory;
};

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

// Runs the program to its end; aborts when it fails or takes more than 60 s.
void runToExit(const std::string& program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  auto child = platform::ChildProcess::spawn(platform::ExecutableFile(program), arguments, environment);
  if (!child) captureBenchFailed("cannot start " + program + ": " + child.error().describe());
  child->closeStandardInput();
  const auto ended = child->waitForExit(std::chrono::seconds(60));
  if (!ended) captureBenchFailed("cannot wait for " + program + ": " + ended.error().describe());
  if (!*ended) captureBenchFailed(program + " did not end within 60 s");
  const platform::ChildTermination termination = **ended;
  if (termination != platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}) {
    captureBenchFailed(program + (termination.kind == platform::ChildTermination::Kind::exited ? " exited with status "
                                                                                              : " ended by signal ") +
                       std::to_string(termination.status));
  }
}

std::optional<platform::DesktopRect> listedFrame(platform::X11Desktop& desktop, std::uint32_t window) {
  const auto windows = platform::shareableWindowsOfList(desktop.copyWindowListDescriptions(false));
  if (!windows) return std::nullopt;
  for (const auto& listed : *windows) {
    if (listed.windowID == window) return listed.frame;
  }
  return std::nullopt;
}

TextWindowBenchDesktop& textWindowBenchDesktop() {
  static const std::unique_ptr<TextWindowBenchDesktop> prepared = [] {
    auto bench = std::make_unique<TextWindowBenchDesktop>();
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    if (!session) captureBenchFailed(session.error());
    bench->session = std::move(*session);
    auto desktop = platform::X11Desktop::open(
        {bench->session->displayName(), std::chrono::seconds(5), nullptr, nullptr, {"", "", std::nullopt}});
    if (!desktop) captureBenchFailed(desktop.error().describe());
    bench->desktop = std::move(*desktop);
    auto target = platform::testing::DesktopTargetProgram::start(*bench->session);
    if (!target) captureBenchFailed(target.error());
    bench->target = std::move(*target);
    std::string lines = "Quarterly report";
    for (const auto* line : {"Budget overview for the second half", "Revenue grew by twelve percent", "Costs stayed flat",
                             "Hiring plan: four engineers", "Office move in October", "Travel policy review",
                             "Customer survey results", "Open questions for the board", "Next steps and owners",
                             "Appendix: regional figures", "Contact the finance team"}) {
      lines += std::string("|") + line;
    }
    const auto opened = bench->target->command("open-lines report " + lines);
    if (!opened) captureBenchFailed(opened.error());
    bench->window = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
    if (!bench->target->command("resize report " + std::to_string(kWindowWidth) + " " + std::to_string(kWindowHeight))) {
      captureBenchFailed("cannot resize the window");
    }
    // The window manager's frame settles a moment after the resize.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const auto frame = listedFrame(*bench->desktop, bench->window);
      if (frame && frame->width >= kWindowWidth && frame->height >= kWindowHeight) {
        bench->frame = *frame;
        break;
      }
      if (std::chrono::steady_clock::now() > until) captureBenchFailed("the window never reached 1600 x 1000");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto screenshotter = platform::X11WindowScreenshotter::open(bench->session->displayName(), bench->blocking);
    if (!screenshotter) captureBenchFailed(screenshotter.error());
    bench->screenshotter = std::move(*screenshotter);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // GTK paints the resized window
    return bench;
  }();
  return *prepared;
}

platform::WindowPixels captureWindow(TextWindowBenchDesktop& bench) {
  std::promise<std::optional<platform::WindowPixels>> answer;
  auto answered = answer.get_future();
  const auto width = static_cast<std::uint32_t>(bench.frame.width);
  const auto height = static_cast<std::uint32_t>(bench.frame.height);
  bench.screenshotter->capture({bench.window, bench.frame, width, height, std::nullopt},
                               [&answer](std::optional<platform::WindowPixels> pixels) { answer.set_value(std::move(pixels)); });
  if (answered.wait_for(std::chrono::seconds(5)) != std::future_status::ready) captureBenchFailed("the capture never answered");
  auto pixels = answered.get();
  if (!pixels) captureBenchFailed("the window gave no image");
  return std::move(*pixels);
}

std::vector<std::uint8_t> pngOf(platform::WindowPixels pixels, std::uint32_t window) {
  const wayfern::CapturedImage image{pixels.width, pixels.height, pixels.bytesPerRow, wayfern::CapturedImagePixelLayout::bgrx,
                                     std::move(pixels.bytes)};
  auto encoded = wayfern::encodeCapturedImage(image, window, wayfern::ComputerCaptureImageFormat::png);
  if (!encoded) captureBenchFailed("the capture did not encode");
  return std::move(*encoded);
}

void CaptureOfA1600x1000WindowToPngAgainstXwdAndAConverter(benchmark::State& state) {
  auto& bench = textWindowBenchDesktop();
  const auto environment = bench.session->clientEnvironment();
  const std::string pipeline = "xwd -silent -id " + std::to_string(bench.window) + " | xwdtopnm 2>/dev/null | pnmtopng > " +
                               (bench.directory.path() / "xwd.png").string();
  std::size_t pngBytes = 0;
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        const auto png = pngOf(captureWindow(bench), bench.window);
        pngBytes = png.size();
        benchmark::DoNotOptimize(png);
      },
      [&] { runToExit("/bin/sh", {"-c", pipeline}, environment); });
  state.counters["png_bytes"] = static_cast<double>(pngBytes);
  state.counters["width"] = bench.frame.width;
  state.counters["height"] = bench.frame.height;
}
BENCHMARK(CaptureOfA1600x1000WindowToPngAgainstXwdAndAConverter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(21));

void RecognitionOfAWindowOfTextAgainstTheTesseractCommand(benchmark::State& state) {
  auto& bench = textWindowBenchDesktop();
  const auto pixels = captureWindow(bench);
  const auto imageFile = bench.directory.path() / "window.png";
  {
    const auto png = pngOf(pixels, bench.window);
    std::ofstream(imageFile, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  auto recognizer = platform::TesseractTextRecognizer::create({"eng"});
  if (!recognizer) captureBenchFailed(recognizer.error().message);
  const platform::TextRecognitionImage image{pixels.width, pixels.height, pixels.bytesPerRow,
                                             platform::TextRecognitionPixelLayout::bgrx, pixels.bytes};
  // Every line kept, as the command keeps them: the capture's 1/32 of the image height would drop this
  // window's 24-pixel lines.
  const platform::TextRecognitionSettings settings;
  // One thread, as the recogniser runs: the command's OpenMP threads otherwise spin against every other
  // process of a loaded machine and took over a minute there for a third of a second's work.
  auto environment = currentEnvironment();
  environment.emplace_back("OMP_THREAD_LIMIT=1");
  std::size_t lines = 0;
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        const auto recognized = (*recognizer)->recognize(image, settings);
        if (!recognized) captureBenchFailed("recognition failed: " + recognized.error());
        lines = recognized->size();
      },
      [&] { runToExit("/usr/bin/tesseract", {imageFile.string(), (bench.directory.path() / "tesseract").string()}, environment); });
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(RecognitionOfAWindowOfTextAgainstTheTesseractCommand)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(7));

}  // namespace
