// A default click on a button, named by the alias of an observation, from the routed "clickElement" to
// its answer: the element's press action looked up and performed as an accessibility batch. The
// baseline is the same click through the pointer in the foreground (the window raised, the pointer
// moved, pressed and released). Goal: median under 20 ms and below the baseline. The benchmark starts
// a display of its own (Xvfb + openbox + the accessibility bus) with the desktop target's main window;
// each click is made on an alias of a fresh observation, since a press renames the button, and the
// observation and the wait for the new label are not timed. The calls run on an io_context of a thread
// of its own while the desktop's posted work runs on the benchmark's, as in the application.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/computer_use/program_native/computer_program_desktop_natives.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "bench/short_run.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"

namespace wayfern {
namespace {

struct ElementClickBenchDesktop {
  ~ElementClickBenchDesktop() {
    natives.reset();
    io.stop();
  }

  std::unique_ptr<platform::testing::DesktopSession> session;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  platform::testing::PostedWork posted;
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(io);
  std::jthread calls{[this] { io.run(); }};
  foundation::SystemClock clock;
  foundation::BlockingExecutor blocking{2};
  std::shared_ptr<ComputerProgramDesktopNatives> natives;
  std::uint32_t window = 0;
  int presses = 0;
};

[[noreturn]] void elementClickBenchFailed(const std::string& what) {
  std::cerr << "element click benchmark: " << what << "\n";
  std::exit(1);
}

ElementClickBenchDesktop& elementClickBenchDesktop() {
  static const std::unique_ptr<ElementClickBenchDesktop> prepared = [] {
    auto bench = std::make_unique<ElementClickBenchDesktop>();
    auto session = platform::testing::DesktopSession::start();
    if (!session) elementClickBenchFailed(session.error());
    bench->session = std::move(*session);
    auto target = platform::testing::DesktopTargetProgram::start(*bench->session);
    if (!target) elementClickBenchFailed(target.error());
    bench->target = std::move(*target);
    const auto window = bench->target->openWindow("main", "Target main");
    if (!window) elementClickBenchFailed(window.error());
    bench->window = *window;
    auto natives = ComputerProgramDesktopNatives::open(
        {.displayName = bench->session->displayName(), .sessionBusAddress = bench->session->sessionBusAddress(),
         .post = bench->posted.poster(), .applicationDirectories = {}, .launchEnvironment = bench->session->clientEnvironment()},
        bench->io.get_executor(), bench->clock, bench->blocking);
    if (!natives) elementClickBenchFailed(natives.error());
    bench->natives = std::move(*natives);
    return bench;
  }();
  return *prepared;
}

// The answer of one routed call; the desktop's posted work runs meanwhile, and the answer's arrival is
// posted work too, so nothing waits longer than the call takes.
ComputerProgramNativeResult routed(ElementClickBenchDesktop& bench, const std::string& method, foundation::Json arguments) {
  std::optional<ComputerProgramNativeResult> answer;
  bool answered = false;
  boost::asio::co_spawn(bench.io, bench.natives->router().routeNativeMethod(method, std::move(arguments), {ComputerToolCallScope::debug()}),
                        [&](std::exception_ptr failure, ComputerProgramNativeResult result) {
                          if (!failure) answer = std::move(result);
                          bench.posted.poster()([&] { answered = true; });
                        });
  if (!bench.posted.runUntil([&] { return answered; }, std::chrono::seconds(20)) || !answer) {
    elementClickBenchFailed(method + " never answered");
  }
  return std::move(*answer);
}

// The id of the first element of an outline whose description contains `text`, depth first.
std::optional<std::string> describedID(const foundation::Json& elements, std::string_view text) {
  if (elements.ifArray() == nullptr) return std::nullopt;
  for (const auto& element : *elements.ifArray()) {
    const auto* description = element.findString("description");
    if (description != nullptr && description->find(text) != std::string::npos) {
      if (const auto* id = element.findString("id")) return *id;
    }
    if (const auto* children = element.find("children")) {
      if (auto found = describedID(*children, text)) return found;
    }
  }
  return std::nullopt;
}

// The alias of the button as it reads after `presses` presses, once the window shows that.
std::string buttonAlias(ElementClickBenchDesktop& bench) {
  const std::string label = bench.presses == 0 ? "Press me"
                            : "Pressed " + std::to_string(bench.presses) + (bench.presses == 1 ? " time" : " times");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    const auto observed = routed(bench, "inspect", foundation::JsonObject{{"windowId", bench.window}});
    if (const auto* elements = observed.value.find("elements")) {
      if (auto alias = describedID(*elements, "“" + label + "”")) return *alias;
    }
  }
  elementClickBenchFailed("the button never read \"" + label + "\"");
}

double medianMicroseconds(std::vector<std::chrono::steady_clock::duration> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : std::chrono::duration<double, std::micro>(samples[samples.size() / 2]).count();
}

// One click of the button; the method the answer names must be `executionMethod`.
std::chrono::steady_clock::duration timedClick(ElementClickBenchDesktop& bench, foundation::JsonObject arguments,
                                               std::string_view executionMethod) {
  arguments.emplace("windowId", bench.window);
  arguments.emplace("elementId", buttonAlias(bench));
  arguments.emplace("button", "left");
  arguments.emplace("count", 1);
  const auto started = std::chrono::steady_clock::now();
  const auto clicked = routed(bench, "clickElement", std::move(arguments));
  const auto took = std::chrono::steady_clock::now() - started;
  const auto* method = clicked.value.findString("executionMethod");
  if (!clicked.success || method == nullptr || *method != executionMethod) {
    elementClickBenchFailed("the click failed: " + ComputerProgramNativeResult::renderText(clicked.value));
  }
  ++bench.presses;
  return took;
}

void PressThroughTheElementsActionAgainstThePointer(benchmark::State& state) {
  auto& bench = elementClickBenchDesktop();
  std::vector<std::chrono::steady_clock::duration> presses;
  std::vector<std::chrono::steady_clock::duration> pointerClicks;
  for (auto _ : state) {
    presses.push_back(timedClick(bench, {}, "accessibilityPress"));
    pointerClicks.push_back(timedClick(bench, {{"delivery", "foregroundOnly"}}, "pointer"));
  }
  state.counters["figure_us"] = medianMicroseconds(presses);
  state.counters["baseline_us"] = medianMicroseconds(pointerClicks);
}
BENCHMARK(PressThroughTheElementsActionAgainstThePointer)->Iterations(wayfern::bench::measuredOrShort(20));

}  // namespace
}  // namespace wayfern
