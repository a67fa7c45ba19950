// Scan-scrolls of the target program's long list on a display of the benchmark's own (Xvfb + openbox +
// the accessibility bus), through the desktop's natives as a program's region read, scrolled in the
// foreground and read by recognition:
// - the whole 2,000-row list, resumed by its continuation tokens until its last row (goal: every row once,
//   in order, under 30 s), beside the scrolls, the capture and recognition time the scans themselves
//   spent and the waits their settles spent (together what the whole took when they ran one after
//   another; a page's recognition now runs beside the next scroll, so the whole may be less), with the
//   rows read once, lost and repeated and the observations of the region per page;
// - a 50-page scan (resumed when one call's 60 seconds do not reach 50 pages) and the
//   process's peak memory during it (goal: under 300 MiB), beside the memory the process held before it.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>

#include "app/computer_use/program_native/computer_program_desktop_natives.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "app/computer_use/program_native/computer_program_router_natives.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/window_list_shareable_content.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace {

constexpr int kListRows = 2000;

[[noreturn]] void scanBenchFailed(const std::string& what) {
  std::cerr << "scan-scroll benchmark: " << what << "\n";
  std::abort();
}

// One kibibyte figure of /proc/self/status ("VmRSS", "VmHWM"), in MiB.
double statusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  scanBenchFailed("no " + key + " in /proc/self/status");
}

struct ScanBenchDesktop {
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  platform::testing::PostedWork posted;
  boost::asio::io_context io;
  foundation::SystemClock clock;
  foundation::BlockingExecutor blocking{3};
  foundation::testing::TemporaryDirectory directory;
  std::shared_ptr<wayfern::ComputerProgramDesktopNatives> natives;
  std::uint32_t window = 0;
  platform::DesktopRect frame;

  ~ScanBenchDesktop() {
    if (natives) drive(natives->routing().releaseAll(), std::chrono::seconds(20), "the stop");
  }

  // The desktop's posted work queued for this thread, with a wake-up of the io_context so the driver
  // runs it at once.
  platform::MainContextPost wakingPoster() {
    return [this, post = posted.poster()](std::function<void()> work) {
      post(std::move(work));
      boost::asio::post(io, [] {});
    };
  }

  // One operation driven to its end on this thread, the desktop's posted work and the io_context's
  // handlers each run as they arrive: the scan's figures hold no poll interval of the driver's.
  template <typename T>
  T drive(boost::asio::awaitable<T> operation, std::chrono::seconds limit, const std::string& what) {
    auto future = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
    const auto work = boost::asio::make_work_guard(io);
    const auto until = std::chrono::steady_clock::now() + limit;
    io.restart();
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > until) scanBenchFailed(what + " never ended");
      posted.runQueued();
      io.run_one_for(std::chrono::milliseconds(50));
    }
    return future.get();
  }

  // A list of 2,000 rows in the window the target opens for it.
  static std::unique_ptr<ScanBenchDesktop> start() {
    auto bench = std::make_unique<ScanBenchDesktop>();
    auto session = platform::testing::DesktopSession::start();
    if (!session) scanBenchFailed(session.error());
    bench->session = std::move(*session);
    auto desktop = platform::X11Desktop::open(
        {bench->session->displayName(), std::chrono::seconds(5), bench->wakingPoster(), {}, {"", "", std::nullopt}});
    if (!desktop) scanBenchFailed(desktop.error().describe());
    bench->desktop = std::move(*desktop);
    auto target = platform::testing::DesktopTargetProgram::start(*bench->session);
    if (!target) scanBenchFailed(target.error());
    bench->target = std::move(*target);
    const auto opened = bench->target->command("open-scrolled rows " + std::to_string(kListRows) + " Rows");
    if (!opened) scanBenchFailed(opened.error());
    bench->window = static_cast<std::uint32_t>(std::stoul(opened->substr(opened->rfind(' ') + 1)));
    // The list keeps the size it opens with (320 x 420): a wheel click of the pointer layer (53 points)
    // is what GTK scrolls a view about that tall by; taller views scroll further per click.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (const auto windows = platform::shareableWindowsOfList(bench->desktop->copyWindowListDescriptions(false))) {
        for (const auto& listed : *windows) {
          if (listed.windowID == bench->window) bench->frame = listed.frame;
        }
      }
      if (bench->frame.height > 0) break;
      if (std::chrono::steady_clock::now() > until) scanBenchFailed("the window manager never listed the list");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // GTK paints a moment after the window maps
    ::chmod(bench->directory.path().c_str(), 0700);
    auto natives = wayfern::ComputerProgramDesktopNatives::open(
        {.displayName = bench->session->displayName(), .sessionBusAddress = bench->session->sessionBusAddress(),
         .post = bench->wakingPoster(), .applicationDirectories = {}, .launchEnvironment = {},
         .applicationDescriptions = wayfern::AgentApplicationDescriptionCatalog{}, .artifactRoot = bench->directory.path() / "Computer"},
        bench->io.get_executor(), bench->clock, bench->blocking);
    if (!natives) scanBenchFailed(natives.error());
    bench->natives = std::move(*natives);
    return bench;
  }

  // One region read of the list without its scroll bar: a first one, or the continuation of `token`.
  wayfern::VadedJSONValue readRegion(int maxScrolls, const std::optional<std::string>& token) {
    using wayfern::VadedJSONObject;
    const double width = frame.width - 24;
    VadedJSONObject arguments{{"windowId", window}, {"maxScrolls", maxScrolls}, {"timeoutMs", 60000}};
    if (token) {
      arguments["continuation"] = *token;
    } else {
      arguments["direction"] = "down";
      arguments["source"] = "ocr";
      arguments["region"] = VadedJSONObject{{"kind", "pointer"},
                                            {"bounds", VadedJSONObject{{"x", 0}, {"y", 0}, {"width", width}, {"height", frame.height}}},
                                            {"point", VadedJSONObject{{"x", width / 2}, {"y", frame.height / 2}}},
                                            {"delivery", "foregroundOnly"}};
    }
    const auto read = drive(
        natives->router().dispatchNativeCall("readRegion", arguments, VadedJSONObject{{"windowId", window}, {"binding", nullptr}},
                                             {wayfern::ComputerToolCallScope::debug()}),
        std::chrono::seconds(90), "the region read");
    if (!read.success) scanBenchFailed("the region read failed: " + wayfern::ComputerProgramNativeResult::renderText(read.value));
    return read.value;
  }
};

// The rows of a read's whole text: its text file when the text was too long to show.
std::vector<std::string> rowsOf(const wayfern::VadedJSONValue& read) {
  std::vector<std::string> rows;
  std::string text;
  if (const auto* file = read.findString("textFile")) {
    std::ifstream stream(*file);
    text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  } else if (const auto* shown = read.findString("text")) {
    text = *shown;
  }
  for (std::size_t start = 0; start < text.size();) {
    const auto end = std::min(text.find('\n', start), text.size());
    if (const auto line = text.substr(start, end - start); line.rfind("Row ", 0) == 0) rows.push_back(line);
    start = end + 1;
  }
  return rows;
}

// The line texts of the last page a call saw, from its manifest: the lines a continuation's overlap
// corrections name by their index.
std::vector<std::string> lastPageLines(const wayfern::VadedJSONValue& read) {
  std::vector<std::string> lines;
  const auto* evidence = read.find("evidence");
  const auto* path = evidence == nullptr ? nullptr : evidence->findString("manifestPath");
  if (path == nullptr) return lines;
  std::ifstream stream(*path);
  const auto manifest = foundation::readJson(std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()));
  const auto* pages = manifest ? manifest->find("pages") : nullptr;
  if (pages == nullptr || pages->ifArray() == nullptr || pages->ifArray()->empty()) return lines;
  if (const auto* pageLines = pages->ifArray()->back().find("lines"); pageLines != nullptr && pageLines->ifArray() != nullptr) {
    for (const auto& line : *pageLines->ifArray()) lines.push_back(line.findString("text") ? *line.findString("text") : "");
  }
  return lines;
}

// A continuation corrects lines of the previous call's last page that it read better: the rows read so
// far take the corrected texts, as a reader of the whole text does.
void applyOverlapCorrections(const wayfern::VadedJSONValue& read, const std::vector<std::string>& anchorLines,
                             std::vector<std::string>& rows) {
  const auto* corrections = read.find("overlapCorrections");
  if (corrections == nullptr || corrections->ifArray() == nullptr) return;
  for (const auto& correction : *corrections->ifArray()) {
    const auto* index = correction.find("anchorLineIndex");
    const auto* text = correction.findString("text");
    if (index == nullptr || index->ifInteger() == nullptr || text == nullptr) continue;
    const auto line = static_cast<std::size_t>(*index->ifInteger());
    if (line >= anchorLines.size()) continue;
    // The anchor page's rows are the last ones read.
    const auto searched = std::min(rows.size(), anchorLines.size());
    const auto found = std::find(rows.rbegin(), rows.rbegin() + static_cast<std::ptrdiff_t>(searched), anchorLines[line]);
    if (found == rows.rbegin() + static_cast<std::ptrdiff_t>(searched)) continue;
    std::cerr << "correction: \"" << *found << "\" reads \"" << *text << "\"\n";
    if (text->rfind("Row ", 0) == 0) {
      *found = *text;
    } else {
      rows.erase(std::next(found).base());
    }
  }
}

// Says where the first row out of place is, for the figure's note.
bool everyRowOnceInOrder(const std::vector<std::string>& rows, int count) {
  for (int row = 1; row <= count; ++row) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "Row %04d", row);
    const auto index = static_cast<std::size_t>(row - 1);
    if (index >= rows.size() || rows[index] != expected) {
      std::cerr << "row " << row << " is " << (index < rows.size() ? "\"" + rows[index] + "\"" : "missing") << ", not \"" << expected << "\"\n";
      return false;
    }
  }
  return static_cast<int>(rows.size()) == count;
}

// Consecutive row numbers as ranges: "4-9 12".
std::string rowRanges(const std::vector<int>& rows) {
  std::string text;
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t last = first;
    while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
    text += " " + std::to_string(rows[first]) + (last > first ? "-" + std::to_string(rows[last]) : "");
    first = last + 1;
  }
  return text;
}

// How many of the list's rows were read once, not at all, or more than once; the rows of the last two
// kinds, and the texts read that are no row of the list, go to the figure's note.
struct RowTally {
  int once = 0;
  int lost = 0;
  int repeated = 0;
};

RowTally tallyRows(const std::vector<std::string>& rows, int count) {
  std::map<std::string, int> seen;
  for (const auto& row : rows) ++seen[row];
  std::vector<int> lost;
  std::vector<int> repeated;
  RowTally tally;
  for (int row = 1; row <= count; ++row) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "Row %04d", row);
    const auto found = seen.find(expected);
    const int times = found == seen.end() ? 0 : found->second;
    if (found != seen.end()) seen.erase(found);
    if (times == 1) ++tally.once;
    if (times == 0) lost.push_back(row);
    if (times > 1) repeated.push_back(row);
  }
  tally.lost = static_cast<int>(lost.size());
  tally.repeated = static_cast<int>(repeated.size());
  std::cerr << "rows lost:" << rowRanges(lost) << "\nrows repeated:" << rowRanges(repeated) << "\nrows not of the list:";
  for (const auto& [text, times] : seen) std::cerr << " \"" << text << "\" x" << times;
  std::cerr << "\n";
  return tally;
}

double timingMilliseconds(const wayfern::VadedJSONValue& read, const char* key) {
  const auto* timings = read.find("timings");
  const auto* value = timings == nullptr ? nullptr : timings->find(key);
  if (value == nullptr) return 0;
  if (const auto* integer = value->ifInteger()) return static_cast<double>(*integer);
  return value->ifNumber() != nullptr ? *value->ifNumber() : 0;
}

void ScanScrollOfA2000RowListAgainstItsOwnCaptureAndRecognition(benchmark::State& state) {
  auto bench = ScanBenchDesktop::start();
  std::vector<std::string> rows;
  double recognitionAndCaptureMs = 0;
  int calls = 0;
  int scrolls = 0;
  int pages = 0;
  double observations = 0;  // captures and observations of the region, samples of the settle among them
  // Where each page's time went: the scans' own step times, summed over the calls.
  std::map<std::string, double> stepMs{{"observationMs", 0}, {"captureMs", 0}, {"ocrMs", 0}, {"scrollMs", 0}, {"registrationMs", 0},
                                       {"settleWaitMs", 0}};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::string> token;
    std::vector<std::string> anchorLines;  // the previous call's last page
    do {
      const auto read = bench->readRegion(100, token);
      applyOverlapCorrections(read, anchorLines, rows);
      anchorLines = lastPageLines(read);
      for (auto& row : rowsOf(read)) rows.push_back(std::move(row));
      // How each call ended, for the figure's note.
      std::cerr << "call " << calls + 1 << ": stop " << *read.findString("stopReason") << ", status " << *read.findString("status")
                << ", screens " << *read.find("coverage")->find("screens")->ifInteger() << ", rows so far " << rows.size()
                << (rows.empty() ? "" : ", last " + rows.back()) << "\n";
      recognitionAndCaptureMs += timingMilliseconds(read, "captureMs") + timingMilliseconds(read, "ocrMs");
      for (auto& [key, total] : stepMs) total += timingMilliseconds(read, key.c_str());
      if (const auto* timings = read.find("timings"); timings != nullptr && timings->find("counts") != nullptr) {
        if (const auto* count = timings->find("counts")->find("observationMs"); count != nullptr && count->ifInteger() != nullptr) {
          observations += static_cast<double>(*count->ifInteger());
        }
      }
      if (const auto* timings = read.find("timings")) std::cerr << "  timings: " << wayfern::ComputerProgramNativeResult::renderText(*timings) << "\n";
      pages += static_cast<int>(*read.find("coverage")->find("screens")->ifInteger()) - (token ? 1 : 0);
      scrolls += static_cast<int>(*read.find("scrollsPerformed")->ifInteger());
      ++calls;
      token.reset();
      if (const auto* next = read.findString("continuation"); next != nullptr && (rows.empty() || rows.back() != "Row 2000")) token = *next;
    } while (token && calls < 16);
    const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    state.counters["figure_us"] = elapsed;
  }
  state.counters["baseline_us"] = recognitionAndCaptureMs * 1000;
  state.counters["ratio"] = state.counters["figure_us"] / std::max(state.counters["baseline_us"].value, 1.0);
  // The parts of the whole: the scrolls (their wheel clicks paced for the list to follow them), what the
  // settle's design waits after each, and the captures and recognition the pages and samples take; the
  // recognition of a page overlaps the next page's scroll and settle.
  state.counters["settle_wait_us"] = stepMs["settleWaitMs"] * 1000;
  state.counters["scroll_us"] = stepMs["scrollMs"] * 1000;
  state.counters["floor_us"] = state.counters["scroll_us"] + state.counters["settle_wait_us"] + state.counters["baseline_us"];
  state.counters["floor_ratio"] = state.counters["figure_us"] / std::max(state.counters["floor_us"].value, 1.0);
  state.counters["rows_read"] = static_cast<double>(rows.size());
  state.counters["every_row_once_in_order"] = everyRowOnceInOrder(rows, kListRows) ? 1 : 0;
  const auto tally = tallyRows(rows, kListRows);
  state.counters["rows_once"] = tally.once;
  state.counters["rows_lost"] = tally.lost;
  state.counters["rows_repeated"] = tally.repeated;
  state.counters["calls"] = calls;
  state.counters["scrolls"] = scrolls;
  state.counters["pages"] = pages;
  const double perPage = std::max(pages, 1);
  state.counters["page_ms"] = state.counters["figure_us"] / 1000 / perPage;
  for (const auto& [key, total] : stepMs) state.counters["page_" + key] = total / perPage;
  state.counters["page_observations"] = observations / perPage;
}
BENCHMARK(ScanScrollOfA2000RowListAgainstItsOwnCaptureAndRecognition)->Unit(benchmark::kMillisecond)->Iterations(1);

void MemoryOfA50PageScanAboveTheProcessBeforeIt(benchmark::State& state) {
  auto bench = ScanBenchDesktop::start();
  double idle = 0;
  double peak = 0;
  double pages = 0;
  for (auto _ : state) {
    idle = statusMiB("VmRSS");
    // The peak so far starts again from the present size.
    std::ofstream("/proc/self/clear_refs") << "5";
    // One call's 60 seconds do not reach 50 pages here: the scan goes on from its continuation.
    std::optional<std::string> token;
    while (pages < 50) {
      const auto read = bench->readRegion(static_cast<int>(50 - pages) - (token ? 0 : 1), token);
      pages += static_cast<double>(*read.find("coverage")->find("screens")->ifInteger()) - (token ? 1 : 0);
      // Where the time went, for the figure's note.
      if (const auto* timings = read.find("timings")) std::cerr << "timings: " << wayfern::ComputerProgramNativeResult::renderText(*timings) << "\n";
      const auto* next = read.findString("continuation");
      if (next == nullptr) break;
      token = *next;
    }
    peak = statusMiB("VmHWM");
  }
  state.counters["peak_MiB"] = peak;
  state.counters["idle_MiB"] = idle;
  state.counters["pages"] = pages;
}
BENCHMARK(MemoryOfA50PageScanAboveTheProcessBeforeIt)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
