// The AT-SPI accessibility client reading the desktop target's whole window the way an inspection
// does: every element's role, subrole, title, value, enabled and focused flags, position, size and
// children, walking the tree from the window (about 350 elements with the 150 list rows).
// - Side by side with a Python walk of the same window with pyatspi reading the same attributes
//   (bench/pyatspi_tree_walk.py, the usual way agents read a Linux desktop), in the same session: our
//   walk reads each level of the tree with one several-element call.
// - One multiple-attribute read per element, against one attribute read of the window (one round trip
//   and the client's own work), so the figure per element says how many round trips an element costs.
// - One element's inspected attributes in one call, against one attribute read.
// - Inspect of the window end to end (the visible tree walk, the fold and the rendering), against the
//   level-by-level read of the same window in the same run.
// - The level-by-level read of Debian applications' windows side by side with the pyatspi walk of them:
//   a GTK 3 list dialog (zenity --list) of 263 to 10,000 elements, a GTK 3 and a GTK 4 editor.
// - Inspect of Debian applications' windows end to end side by side with the pyatspi walk of them: a
//   GTK 4 editor and a GTK 3 list dialog of 2,000 rows, with the calls inspect and the level read ask.
// The benchmark starts a display of its own (Xvfb + openbox + the accessibility bus).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/pyatspi_tree_walk.hpp"
#include "bench/raw_atspi_level_read.hpp"
#include "bench/raw_dbus_connection.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "bench/window_inspection.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace {

struct AccessibilityTreeBench {
  std::unique_ptr<platform::testing::DesktopSession> session;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  std::unique_ptr<platform::AtspiAccessibilityClient> client;
  std::shared_ptr<platform::X11Desktop> desktop;  // the window records inspect resolves its window by
  platform::AccessibilityElement window;
  std::uint32_t windowID = 0;
};

constexpr const char* kInspectedWindowTitle = "Inspected";

[[noreturn]] void accessibilityTreeBenchFailed(const std::string& what) {
  std::cerr << "accessibility tree benchmark: " << what << "\n";
  std::abort();
}

// Made once per run, and stopped when the program ends.
AccessibilityTreeBench& accessibilityTreeBench() {
  static const std::unique_ptr<AccessibilityTreeBench> prepared = [] {
    auto bench = std::make_unique<AccessibilityTreeBench>();
    auto session = platform::testing::DesktopSession::start();
    if (!session) accessibilityTreeBenchFailed(session.error());
    bench->session = std::move(*session);
    auto target = platform::testing::DesktopTargetProgram::start(*bench->session);
    if (!target) accessibilityTreeBenchFailed(target.error());
    bench->target = std::move(*target);
    const auto opened = bench->target->openWindow("main", kInspectedWindowTitle);
    if (!opened) accessibilityTreeBenchFailed(opened.error());
    bench->windowID = *opened;
    auto client = platform::AtspiAccessibilityClient::open({bench->session->sessionBusAddress(),
                                                            bench->session->displayName(),
                                                            [](std::function<void()>) {}, nullptr, nullptr});
    if (!client) accessibilityTreeBenchFailed(client.error());
    bench->client = std::move(*client);
    auto desktop = platform::X11Desktop::open(
        {bench->session->displayName(), std::chrono::seconds(2), nullptr, nullptr, {"", "", std::nullopt}});
    if (!desktop) accessibilityTreeBenchFailed(desktop.error().describe());
    bench->desktop = std::move(*desktop);
    const auto found = platform::testing::PostedWork().runUntil([&] {
      const auto windows = bench->client->copyAttributeValue(
          bench->client->applicationElement(bench->target->processID()), "AXWindows");
      const auto elements = windows ? windows->elementArray() : std::nullopt;
      if (!elements || elements->empty()) return false;
      bench->window = elements->front();
      return true;
    });
    if (!found) accessibilityTreeBenchFailed("the target's window never showed in the accessibility tree");
    return bench;
  }();
  return *prepared;
}

const std::vector<std::string> kInspectedAttributes{"AXRole",    "AXSubrole",  "AXTitle",   "AXValue",  "AXEnabled",
                                                    "AXFocused", "AXPosition", "AXSize",    "AXChildren"};

// The number of elements read; 0 when a read failed.
std::size_t inspectTree(platform::AccessibilityClient& client, const platform::AccessibilityElement& root) {
  std::deque<platform::AccessibilityElement> queue{root};
  std::size_t read = 0;
  while (!queue.empty()) {
    const auto element = queue.front();
    queue.pop_front();
    const auto values = client.copyMultipleAttributeValues(element, kInspectedAttributes);
    if (!values) return 0;
    ++read;
    for (const auto& child : values->back().elementArray().value_or(std::vector<platform::AccessibilityElement>{})) {
      queue.push_back(child);
    }
  }
  return read;
}

void BM_AtspiWholeWindowInspected(benchmark::State& state) {
  auto& bench = accessibilityTreeBench();
  std::size_t elements = 0;
  for (auto _ : state) {
    elements = inspectTree(*bench.client, bench.window);
    if (elements == 0) {
      state.SkipWithError("an element could not be read");
      return;
    }
  }
  state.counters["elements"] = static_cast<double>(elements);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * elements));
}
BENCHMARK(BM_AtspiWholeWindowInspected)->Unit(benchmark::kMillisecond);

void BM_AtspiOneAttributeRead(benchmark::State& state) {
  auto& bench = accessibilityTreeBench();
  for (auto _ : state) {
    if (!bench.client->copyAttributeValue(bench.window, "AXTitle")) {
      state.SkipWithError("the title could not be read");
      return;
    }
  }
}
BENCHMARK(BM_AtspiOneAttributeRead)->Unit(benchmark::kMicrosecond);

// The elements a level-by-level read answered, and those it could not read (their subtrees not read).
struct TreeRead {
  std::size_t read = 0;
  std::size_t unread = 0;
};

// The tree read level by level: the elements of each level in one several-element call.
TreeRead readTreeByLevels(platform::AccessibilityClient& client, const platform::AccessibilityElement& root) {
  std::vector<platform::AccessibilityElement> level{root};
  TreeRead tree;
  while (!level.empty()) {
    std::vector<platform::AccessibilityElement> next;
    for (const auto& values : client.copyMultipleAttributeValuesOfElements(level, kInspectedAttributes)) {
      if (!values) {
        ++tree.unread;
        continue;
      }
      ++tree.read;
      const auto children = values->back().elementArray().value_or(std::vector<platform::AccessibilityElement>{});
      next.insert(next.end(), children.begin(), children.end());
    }
    level = std::move(next);
  }
  return tree;
}

// The number of elements read; 0 when a read failed.
std::size_t inspectTreeByLevels(platform::AccessibilityClient& client, const platform::AccessibilityElement& root) {
  const auto tree = readTreeByLevels(client, root);
  return tree.unread == 0 ? tree.read : 0;
}

// Counters: figure_us (our walk), baseline_us (the pyatspi walk), ratio, and the elements each read.
void AtspiWholeWindowAgainstPyatspi(benchmark::State& state) {
  auto& bench = accessibilityTreeBench();
  auto python = wayfern::bench::PyatspiTreeWalk::start(bench.session->clientEnvironment(), bench.target->processID(),
                                                       kInspectedWindowTitle);
  std::size_t ours = 0;
  std::size_t theirs = 0;
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        auto timed = [&] { ours = inspectTreeByLevels(*bench.client, bench.window); };
        const double elapsed = wayfern::bench::microsecondsOf(timed);
        if (ours == 0) state.SkipWithError("an element could not be read");
        return elapsed;
      },
      [&] {
        const auto walked = python.walk();
        theirs = walked.elements;
        return walked.microseconds;
      });
  state.counters["elements"] = static_cast<double>(ours);
  state.counters["pyatspi_elements"] = static_cast<double>(theirs);
}
BENCHMARK(AtspiWholeWindowAgainstPyatspi)
    ->Iterations(wayfern::bench::measuredOrShort(6))
    ->Unit(benchmark::kMillisecond);

// Counters: figure_us (the window's inspected attributes in one call), baseline_us (its title alone).
void AtspiInspectedAttributesAgainstOneAttribute(benchmark::State& state) {
  auto& bench = accessibilityTreeBench();
  bool failed = false;
  wayfern::bench::timeSideBySide(
      state, [&] { failed |= !bench.client->copyMultipleAttributeValues(bench.window, kInspectedAttributes); },
      [&] { failed |= !bench.client->copyAttributeValue(bench.window, "AXTitle"); });
  if (failed) state.SkipWithError("a read failed");
}
BENCHMARK(AtspiInspectedAttributesAgainstOneAttribute)
    ->Iterations(wayfern::bench::measuredOrShort(200))
    ->Unit(benchmark::kMicrosecond);

// Counters: figure_us (inspect of the window), baseline_us (the level-by-level read of it), ratio, and
// the elements each answered.
void InspectOfTheTargetWindowAgainstTheRawTreeRead(benchmark::State& state) {
  auto& bench = accessibilityTreeBench();
  const wayfern::bench::WindowInspection inspection(*bench.desktop, *bench.client, {bench.windowID, bench.target->processID()});
  std::size_t inspected = 0;
  std::size_t read = 0;
  wayfern::bench::measureSideBySide(
      state,
      [&] { return inspection.inspect(state, inspected); },
      [&] {
        auto timed = [&] { read = inspectTreeByLevels(*bench.client, bench.window); };
        const double elapsed = wayfern::bench::microsecondsOf(timed);
        if (read == 0) state.SkipWithError("an element could not be read");
        return elapsed;
      });
  state.counters["elements"] = static_cast<double>(inspected);
  state.counters["raw_elements"] = static_cast<double>(read);
}
BENCHMARK(InspectOfTheTargetWindowAgainstTheRawTreeRead)
    ->Iterations(wayfern::bench::measuredOrShort(6))
    ->Unit(benchmark::kMillisecond);

// The calls a read makes, by method, as a monitor of the bus counts them: "interface.member" each
// (GetAll and Get with their interface).
using CallTally = std::map<std::string, std::size_t>;

template <class Read>
CallTally callsOf(const std::string& busAddress, const std::string& peer, Read&& read) {
  wayfern::bench::RawDbusConnection monitor(busAddress);
  monitor.becomeMonitorOfMethodCalls();
  read();
  return wayfern::bench::tallyMonitoredCalls(monitor, peer, 300);
}

std::size_t totalOf(const CallTally& tally) {
  std::size_t total = 0;
  for (const auto& [method, calls] : tally) total += calls;
  return total;
}

// The calls one read made and the other did not, for the figure's note; their number.
std::size_t callsApart(const CallTally& ours, const CallTally& floor) {
  std::size_t apart = 0;
  CallTally methods = ours;
  methods.insert(floor.begin(), floor.end());
  for (const auto& [method, unused] : methods) {
    const auto count = [&](const CallTally& tally) { return tally.contains(method) ? tally.at(method) : 0; };
    std::cerr << "  " << method << ": ours " << count(ours) << ", floor " << count(floor) << "\n";
    apart += count(ours) > count(floor) ? count(ours) - count(floor) : count(floor) - count(ours);
  }
  return apart;
}

// The CPU time the calling thread has used, in microseconds: the client reads on the thread that asks
// (its own socket to the bus), so a read's CPU is this thread's.
double threadCpuMicroseconds() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) * 1e6 + static_cast<double>(used.tv_nsec) / 1e3;
}

// A real application started on the benchmark's desktop, and its window once the tree shows it.
struct RealWindow {
  std::unique_ptr<platform::testing::RealApplication> application;
  std::optional<std::pair<platform::AccessibilityElement, std::string>> window;  // its element and title
};

RealWindow startRealWindow(AccessibilityTreeBench& bench, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& titlePart) {
  auto application = platform::testing::RealApplication::start(*bench.session, program, arguments);
  if (!application) accessibilityTreeBenchFailed(application.error());
  auto window = (*application)->findWindow(*bench.client, titlePart, std::chrono::seconds(60));
  if (!window) accessibilityTreeBenchFailed(program + " showed no window \"" + titlePart + "\" in the accessibility tree");
  return {std::move(*application), std::move(window)};
}

// A real application's window read level by level, side by side with the pyatspi walk of the same
// window and with the floor of the calls it makes (bench/raw_atspi_level_read.hpp) on the same target.
// Counters: figure_us, baseline_us (pyatspi), ratio, floor_us, floor_ratio (figure over floor), the
// elements each read, `unread`: the elements our read answered an error for (never left out silently),
// `cpu_us_per_element`: the CPU ours used per element read (median), which a loaded machine changes
// less than the time, the calls per element ours made as the bus counted them, and `calls_apart`: the
// calls ours made that the floor did not or the other way round (0: the floor made the very calls).
void readRealWindowAgainstPyatspi(benchmark::State& state, const std::string& program,
                                  const std::vector<std::string>& arguments, const std::string& titlePart) {
  auto& bench = accessibilityTreeBench();
  auto [application, window] = startRealWindow(bench, program, arguments, titlePart);
  auto python = wayfern::bench::PyatspiTreeWalk::start(bench.session->clientEnvironment(), application->processID(),
                                                       window->second);
  const auto busAddress = wayfern::bench::accessibilityBusAddress(bench.session->sessionBusAddress());
  wayfern::bench::RawAtspiLevelRead floor(busAddress, window->first.peer, window->first.path);
  // Each has read the window once, as before every timed read: what either keeps of its objects is kept.
  TreeRead ours = readTreeByLevels(*bench.client, window->first);
  auto floorRead = floor.read();
  std::size_t theirs = 0;
  std::vector<double> floorTimes;
  std::vector<double> ourCpuTimes;
  const auto timedFloor = [&] {
    auto timed = [&] { floorRead = floor.read(); };
    floorTimes.push_back(wayfern::bench::microsecondsOf(timed));
  };
  bool floorFirst = false;
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        // The floor beside ours, in turn before and after it.
        floorFirst = !floorFirst;
        if (floorFirst) timedFloor();
        auto timed = [&] { ours = readTreeByLevels(*bench.client, window->first); };
        const double cpuBefore = threadCpuMicroseconds();
        const double elapsed = wayfern::bench::microsecondsOf(timed);
        ourCpuTimes.push_back(threadCpuMicroseconds() - cpuBefore);
        if (!floorFirst) timedFloor();
        return elapsed;
      },
      [&] {
        const auto walked = python.walk();
        theirs = walked.elements;
        return walked.microseconds;
      });
  const auto ourCalls = callsOf(busAddress, window->first.peer, [&] { readTreeByLevels(*bench.client, window->first); });
  const auto floorCalls = callsOf(busAddress, window->first.peer, [&] { floor.read(); });
  std::cerr << program << ": the calls of one read\n";
  state.counters["calls_apart"] = static_cast<double>(callsApart(ourCalls, floorCalls));
  const double floorMedian = wayfern::bench::medianOf(std::move(floorTimes));
  state.counters["floor_us"] = floorMedian;
  state.counters["floor_ratio"] = floorMedian > 0 ? state.counters["figure_us"] / floorMedian : 0;
  state.counters["floor_elements"] = static_cast<double>(floorRead.elements);
  state.counters["elements"] = static_cast<double>(ours.read);
  state.counters["unread"] = static_cast<double>(ours.unread);
  state.counters["pyatspi_elements"] = static_cast<double>(theirs);
  state.counters["figure_us_per_element"] = ours.read == 0 ? 0 : state.counters["figure_us"] / static_cast<double>(ours.read);
  state.counters["cpu_us_per_element"] =
      ours.read == 0 ? 0 : wayfern::bench::medianOf(std::move(ourCpuTimes)) / static_cast<double>(ours.read);
  state.counters["calls_per_element"] = ours.read == 0 ? 0 : static_cast<double>(totalOf(ourCalls)) / static_cast<double>(ours.read);
}

// A GTK 3 list dialog (zenity --list) of `rows` rows: a cell per row, and 13 elements more (the window,
// its buttons, the column's header...).
void LargeListReadAgainstPyatspi(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  const std::string title = "Rows " + std::to_string(rows);
  std::vector<std::string> arguments{"--list", "--title=" + title, "--column=Row", "--width=420", "--height=640"};
  for (int row = 1; row <= rows; ++row) arguments.push_back("Row " + std::to_string(row));
  readRealWindowAgainstPyatspi(state, "/usr/bin/zenity", arguments, title);
}
BENCHMARK(LargeListReadAgainstPyatspi)
    ->ArgsProduct({wayfern::bench::measuredOrShortArguments({250, 1000, 2000, 4000, 9987}, {250})})
    ->Iterations(wayfern::bench::measuredOrShort(3))
    ->Unit(benchmark::kMillisecond);

// An editor's document window with a short document, its menus closed.
std::vector<std::string> editedDocument(const std::string& program) {
  static foundation::testing::TemporaryDirectory documents;
  const auto document = documents.path() / (program + "-notes.txt");
  foundation::testing::writeTestFile(document, "Quokka lantern parade\nMarmoset violin harbour\nNarwhal compass drift\n");
  return {document.string()};
}

void Gtk3EditorWindowReadAgainstPyatspi(benchmark::State& state) {
  readRealWindowAgainstPyatspi(state, "/usr/bin/mousepad", editedDocument("mousepad"), "notes.txt");
}
BENCHMARK(Gtk3EditorWindowReadAgainstPyatspi)
    ->Iterations(wayfern::bench::measuredOrShort(6))
    ->Unit(benchmark::kMillisecond);

void Gtk4EditorWindowReadAgainstPyatspi(benchmark::State& state) {
  auto arguments = editedDocument("gnome-text-editor");
  arguments.insert(arguments.begin(), "--standalone");
  readRealWindowAgainstPyatspi(state, "/usr/bin/gnome-text-editor", arguments, "notes");
}
BENCHMARK(Gtk4EditorWindowReadAgainstPyatspi)
    ->Iterations(wayfern::bench::measuredOrShort(6))
    ->Unit(benchmark::kMillisecond);

// Inspect of a real application's window end to end, side by side with the pyatspi walk of the same
// window. Counters: figure_us (inspect), baseline_us (pyatspi), ratio, the elements each answered,
// `calls` and `level_read_calls`: what one inspect and one level-by-level read of the window asked the
// application as the bus counted it, and `calls_ratio` (inspect's over the level read's).
void inspectRealWindowAgainstPyatspi(benchmark::State& state, const std::string& program,
                                     const std::vector<std::string>& arguments, const std::string& titlePart) {
  auto& bench = accessibilityTreeBench();
  auto [application, window] = startRealWindow(bench, program, arguments, titlePart);
  std::uint32_t windowID = 0;
  if (!platform::testing::PostedWork().runUntil([&] {
        const auto number = bench.client->windowNumber(window->first);
        if (number) windowID = *number;
        return number.has_value();
      })) {
    accessibilityTreeBenchFailed(program + "'s window never got its X window");
  }
  auto python = wayfern::bench::PyatspiTreeWalk::start(bench.session->clientEnvironment(), application->processID(),
                                                       window->second);
  const wayfern::bench::WindowInspection inspection(*bench.desktop, *bench.client, {windowID, application->processID()});
  std::size_t inspected = 0;
  std::size_t walked = 0;
  // Each has read the window once, as before every timed read.
  inspection.inspect(state, inspected);
  readTreeByLevels(*bench.client, window->first);
  wayfern::bench::measureSideBySide(
      state, [&] { return inspection.inspect(state, inspected); },
      [&] {
        const auto walk = python.walk();
        walked = walk.elements;
        return walk.microseconds;
      });
  const auto busAddress = wayfern::bench::accessibilityBusAddress(bench.session->sessionBusAddress());
  const auto inspectCalls = callsOf(busAddress, window->first.peer, [&] { inspection.inspect(state, inspected); });
  const auto levelCalls = callsOf(busAddress, window->first.peer, [&] { readTreeByLevels(*bench.client, window->first); });
  std::cerr << program << ": the calls of one inspect against one level read\n";
  callsApart(inspectCalls, levelCalls);
  state.counters["elements"] = static_cast<double>(inspected);
  state.counters["pyatspi_elements"] = static_cast<double>(walked);
  state.counters["calls"] = static_cast<double>(totalOf(inspectCalls));
  state.counters["level_read_calls"] = static_cast<double>(totalOf(levelCalls));
  state.counters["calls_ratio"] = totalOf(levelCalls) == 0 ? 0
                                  : static_cast<double>(totalOf(inspectCalls)) / static_cast<double>(totalOf(levelCalls));
}

void InspectOfAGtk4EditorAgainstPyatspi(benchmark::State& state) {
  auto arguments = editedDocument("gnome-text-editor");
  arguments.insert(arguments.begin(), "--standalone");
  inspectRealWindowAgainstPyatspi(state, "/usr/bin/gnome-text-editor", arguments, "notes");
}
BENCHMARK(InspectOfAGtk4EditorAgainstPyatspi)
    ->Iterations(wayfern::bench::measuredOrShort(6))
    ->Unit(benchmark::kMillisecond);

void InspectOfALargeGtk3ListAgainstPyatspi(benchmark::State& state) {
  const std::string title = "Inspected rows";
  std::vector<std::string> arguments{"--list", "--title=" + title, "--column=Row", "--width=420", "--height=640"};
  for (int row = 1; row <= 2000; ++row) arguments.push_back("Row " + std::to_string(row));
  inspectRealWindowAgainstPyatspi(state, "/usr/bin/zenity", arguments, title);
}
BENCHMARK(InspectOfALargeGtk3ListAgainstPyatspi)
    ->Iterations(wayfern::bench::measuredOrShort(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
