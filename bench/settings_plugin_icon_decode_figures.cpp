// Plugin icon decode figures: a local icon of the loader's size limit (a PNG of noise just under 1 MiB)
// loaded through the plugin icon loader while the main thread runs its executor; the figure is the
// main thread's longest busy stretch from the load's start to its image (it looks at, reads and decodes
// the file on its pool). Baseline, measured in the same run: the same file decoded on the main thread
// itself, as a tile that read its file when built would stall it. Each figure is the median of `runs`
// loads of a fresh loader (nothing kept between them); the worst stall is shown beside it (on a loaded
// machine it includes the time the thread was not scheduled).
//   settings_plugin_icon_decode_figures [runs]
#include <gtk/gtk.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings_window/plugin_detail/settings_plugin_icon_loader.hpp"
#include "app/settings_window/plugin_detail/testing/plugin_icon_pictures.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using wayfern::SettingsPluginIconLoader;

// The largest noise picture within the loader's limit.
std::string pictureAtTheLimit() {
  for (int side = 600;; side -= 2) {
    auto bytes = wayfern::testing::pluginIconPng(side, side, true);
    if (bytes.size() <= SettingsPluginIconLoader::kByteLimit) return bytes;
  }
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The main thread's longest busy stretch while one load runs, in milliseconds.
double longestStallOfOneLoad(const std::string& path) {
  boost::asio::io_context main;
  foundation::BlockingExecutor blocking{2};
  SettingsPluginIconLoader loader(blocking, std::nullopt);
  auto loaded = foundation::testing::futureOfAwaitable(main.get_executor(), loader.loadLocal({path}));
  Clock::duration longest{};
  while (loaded.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    main.restart();
    const auto started = Clock::now();
    main.poll();
    longest = std::max(longest, Clock::now() - started);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (!loaded.get()) {
    std::fprintf(stderr, "the icon did not load\n");
    std::exit(1);
  }
  return milliseconds(longest);
}

double decodeOnTheMainThread(const std::string& path) {
  const auto started = Clock::now();
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto texture = SettingsPluginIconLoader::decode(bytes);
  const auto elapsed = Clock::now() - started;
  if (!texture) std::exit(1);
  return milliseconds(elapsed);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  foundation::testing::TemporaryDirectory folder;
  const auto path = (folder.path() / "icon.png").string();
  const auto picture = pictureAtTheLimit();
  std::ofstream(path, std::ios::binary) << picture;
  std::vector<double> stalls;
  std::vector<double> baselines;
  for (int run = 0; run < runs; ++run) {
    stalls.push_back(longestStallOfOneLoad(path));
    baselines.push_back(decodeOnTheMainThread(path));
  }
  const auto median = [](std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
  };
  std::printf(
      "figure SettingsPluginIconDecodeFigures icon_bytes %zu\n"
      "figure SettingsPluginIconDecodeFigures longest_main_thread_stall_ms %.2f\n"
      "figure SettingsPluginIconDecodeFigures worst_main_thread_stall_ms %.2f\n"
      "figure SettingsPluginIconDecodeFigures decode_on_main_thread_ms %.2f\n",
      picture.size(), median(stalls), std::ranges::max(stalls), median(baselines));
  return 0;
}
