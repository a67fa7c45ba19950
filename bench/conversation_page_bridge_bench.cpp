// Figures of the conversation page bridge in a real WebKitGTK web view with our page (run it under a
// virtual display, for example `xvfb-run -a <program>`): page load to "documentReady" from a warmed view
// and from a cold one, the native-to-page latency of 1 KiB deliveries, and the throughput of framed
// 1 MiB deliveries. Each delivery is timed from its start to the page's acceptance. It draws as the
// application does (GTK's GL left off, so the web process paints into shared memory): with GL on, the
// web process holds GL buffers the application never has, some 260 MiB more here. The lines that begin
// with "figure" are what `./dev bench` reads its verdicts from. Beside them, their floors in the same
// engine: a blank document loaded in a plain web view whose process runs, and a script of the same
// 1 KiB evaluated in our page's view with its answer awaited.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <boost/asio/co_spawn.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"
#include "app/shell/application/renderer_choice.hpp"
#include "bench/blank_web_view.hpp"
#include "bench/process_memory.hpp"
#include "bench/short_run.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using BenchClock = std::chrono::steady_clock;

class BenchBrowser final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest&) override { return {}; }
};

bool iterateUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto end = BenchClock::now() + limit;
  while (!condition()) {
    if (BenchClock::now() > end) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

double milliseconds(BenchClock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

// One page: an item with our page in a window, joined to a bridge without a runtime.
struct BenchPage {
  BenchPage(const char* resources, ConversationWebKitWarmup* warmup, foundation::Clock& clock,
            foundation::BlockingExecutor& encoding, platform::UserDefaults& defaults) {
    item = ConversationWebItem::make({resources, std::string("thread-1"), std::nullopt,
                                      [] { return WayfernLanguage::english; }, std::make_shared<BenchBrowser>(), warmup});
    bridge = ConversationWebItemBridge::attach(
        {item, AgentRuntimeService{AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()}, &clock,
         &encoding, &defaults, {}});
    view = item->makeWebView();
    window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 800, 600);
    gtk_window_set_child(window, GTK_WIDGET(view));
    gtk_window_present(window);
  }
  ~BenchPage() {
    item->dismantleWebView(view);
    gtk_window_destroy(window);
    g_object_unref(view);
  }
  bool ready() const { return !item->isDocumentLoading(); }

  std::shared_ptr<ConversationWebItem> item;
  std::shared_ptr<ConversationWebItemBridge> bridge;
  WebKitWebView* view = nullptr;
  GtkWindow* window = nullptr;
};

// `script` evaluated in `view` and its answer awaited, in milliseconds; nothing when it failed.
std::optional<double> evaluatedMilliseconds(WebKitWebView* view, const std::string& script) {
  struct Answer {
    bool done = false;
    bool answered = false;
  } answer;
  const auto start = BenchClock::now();
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto& awaited = *static_cast<Answer*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        awaited.answered = value != nullptr;
        if (value) g_object_unref(value);
        g_clear_error(&error);
        awaited.done = true;
      },
      &answer);
  if (!iterateUntil([&] { return answer.done; }) || !answer.answered) return std::nullopt;
  return milliseconds(BenchClock::now() - start);
}

boost::asio::awaitable<void> timedDelivery(std::shared_ptr<ConversationWebItemBridge> bridge, VadedJSONValue message,
                                           BenchClock::duration& took, bool& accepted, bool& done) {
  const auto generation = *bridge->generation();
  const auto start = BenchClock::now();
  accepted = co_await bridge->deliverJSON(std::move(message), generation);
  took = BenchClock::now() - start;
  done = true;
}

// Delivers `message` and waits for the page's answer; the time, or nothing when the page refused it.
std::optional<BenchClock::duration> deliverOnce(const BenchPage& page, const VadedJSONValue& message) {
  BenchClock::duration took{};
  bool accepted = false;
  bool done = false;
  foundation::spawnTask(GLibMainContextExecutor{}, timedDelivery(page.bridge, message, took, accepted, done), "timed delivery");
  if (!iterateUntil([&] { return done; }) || !accepted) return std::nullopt;
  return took;
}

// The web engine's content processes below this program and their resident memory.
struct WebProcesses {
  int count = 0;
  double residentMiB = 0;
};

WebProcesses webProcesses() {
  WebProcesses found;
  for (const pid_t process : bench::webProcessesBelowThisOne()) {
    ++found.count;
    found.residentMiB += bench::memoryOf(process).residentMiB;
  }
  return found;
}

VadedJSONValue payloadOf(std::size_t bytes) {
  return VadedJSONObject{{"type", "benchPayload"}, {"text", std::string(bytes, 'x')}};
}

int run(const char* resources) {
  foundation::SystemClock clock;
  foundation::BlockingExecutor encoding;
  platform::InMemoryUserDefaults defaults;

  std::vector<double> warm;
  std::vector<double> cold;
  std::vector<double> blank;
  auto blankView = std::make_unique<bench::BlankWebView>();
  const auto openings = bench::measuredOrShort(5, 2);
  for (int round = 0; round < openings; ++round) {
    ConversationWebKitWarmup warmup(resources, std::chrono::milliseconds(0));
    warmup.start();
    if (!iterateUntil([&] { return warmup.hasWarmView(); })) return 1;
    const auto warmStart = BenchClock::now();
    BenchPage warmed(resources, &warmup, clock, encoding, defaults);
    if (!iterateUntil([&] { return warmed.ready(); })) return 1;
    warm.push_back(milliseconds(BenchClock::now() - warmStart));

    const auto coldStart = BenchClock::now();
    BenchPage fresh(resources, nullptr, clock, encoding, defaults);
    if (!iterateUntil([&] { return fresh.ready(); })) return 1;
    cold.push_back(milliseconds(BenchClock::now() - coldStart));

    const auto blankDocument = blankView->loadBlankDocument();
    if (!blankDocument) return 1;
    blank.push_back(*blankDocument);
  }
  blankView.reset();
  std::printf("page load to documentReady: warm view median %.1f ms (min %.1f, max %.1f); cold view median %.1f ms\n",
              percentile(warm, 0.5), *std::min_element(warm.begin(), warm.end()),
              *std::max_element(warm.begin(), warm.end()), percentile(cold, 0.5));
  std::printf("figure ConversationPageBridge document_ready_warm_ms %.3f\n", percentile(warm, 0.5));
  std::printf("figure ConversationPageBridge blank_document_ms %.3f\n", percentile(blank, 0.5));

  BenchPage page(resources, nullptr, clock, encoding, defaults);
  if (!iterateUntil([&] { return page.ready(); })) return 1;
  const WebProcesses enginesBefore = webProcesses();
  const auto small = payloadOf(1024);
  // Fewer in the suite's short run.
  const auto warmupRounds = bench::measuredOrShort(50, 5);
  const auto rounds = bench::measuredOrShort(1000, 50);
  for (int warmupRound = 0; warmupRound < warmupRounds; ++warmupRound) deliverOnce(page, small);
  std::vector<double> latencies;
  for (int round = 0; round < rounds; ++round) {
    const auto took = deliverOnce(page, small);
    if (!took) {
      std::printf("the page refused a 1 KiB delivery\n");
      return 1;
    }
    latencies.push_back(milliseconds(*took));
  }
  std::printf("1 KiB delivery native to page (1,000): median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0));
  std::printf("figure ConversationPageBridge delivery_1KiB_ms %.4f\n", percentile(latencies, 0.5));
  const WebProcesses engines = webProcesses();
  std::printf("web processes after 1,050 deliveries of 1 KiB: %d, %.1f MiB\n", engines.count, engines.residentMiB);
  std::printf("web processes with the page ready, before them: %d, %.1f MiB\n", enginesBefore.count, enginesBefore.residentMiB);
  // The floor of a delivery: the same 1 KiB in a script evaluated in the page's view, its answer awaited.
  const std::string script = "'" + std::string(1024, 'x') + "'.length";
  std::vector<double> evaluations;
  for (int round = 0; round < rounds; ++round) {
    const auto took = evaluatedMilliseconds(page.view, script);
    if (!took) {
      std::printf("the page's view evaluated no script\n");
      return 1;
    }
    evaluations.push_back(*took);
  }
  std::printf("figure ConversationPageBridge evaluate_1KiB_ms %.4f\n", percentile(evaluations, 0.5));
  if (engines.count == 1) {
    std::printf("figure ConversationPageBridge web_process_MiB %.2f\nfigure ConversationPageBridge web_process_ready_MiB %.2f\n",
                engines.residentMiB, enginesBefore.residentMiB);
  }

  const auto large = payloadOf(1U << 20);
  const int kLargeDeliveries = static_cast<int>(bench::measuredOrShort(20, 2));
  const auto largeStart = BenchClock::now();
  for (int round = 0; round < kLargeDeliveries; ++round) {
    if (!deliverOnce(page, large)) {
      std::printf("the page refused a framed delivery\n");
      return 1;
    }
  }
  const double seconds = std::chrono::duration<double>(BenchClock::now() - largeStart).count();
  std::printf("framed 1 MiB deliveries (%d, one after another): %.1f ms each, %.1f MiB/s\n", kLargeDeliveries,
              seconds * 1000.0 / kLargeDeliveries, kLargeDeliveries / seconds);
  return 0;
}

}  // namespace
}  // namespace wayfern

int main() {
  wayfern::chooseRendererBeforeDisplayOpens();
  gtk_init();
  wayfern::keepRendererChoiceFromChildren();
  return wayfern::run(foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES").c_str());
}
