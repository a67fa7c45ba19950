// Memory of conversation web views in a real WebKitGTK engine with our page, side by side with a bare GTK
// window measured in the same run (run it under a virtual display and a session bus):
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" conversation_web_view_memory_figures
// It draws as the application does (GTK's GL left off, so the web engine paints into shared memory) and
// reads, for this process and for the one web process its views share: once GTK is up, once the warm-up
// view is ready, with one page in a window, with one more page (what each further conversation view
// costs, a companion panel's among them), after 1,050 deliveries of 1 KiB to the first page, and after
// eight pages were opened and closed, twice (what a closed page left behind would grow the second
// reading). Resident sizes are
// VmRSS; proportional ones (PSS) share the libraries that several processes map among them, so they
// move with whatever else runs. The lines that begin with "figure" are what `./dev bench` reads its
// verdicts from.
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"
#include "app/shell/application/renderer_choice.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "bench/process_memory.hpp"
#include "bench/short_run.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The suite's short run delivers and closes fewer and reads once, without letting the engine settle.
const int kDeliveries = static_cast<int>(bench::measuredOrShort(1050, 50));
// Twice: a page's leftovers would grow the second reading.
const int kClosedPages = static_cast<int>(bench::measuredOrShort(8, 2));
const std::chrono::seconds kSettle(bench::measuredOrShort(2, 0));
const std::chrono::seconds kSettleAfterClosing(bench::measuredOrShort(8, 0));

using Memory = bench::ProcessMemory;
using bench::memoryOf;

bool iterateUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 120s) {
  const auto end = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > end) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

// Lets the engine settle (its collections run on timers of their own) for `duration`.
void idleFor(std::chrono::milliseconds duration) {
  bool elapsed = false;
  // Wakes the loop, which an idle engine leaves waiting.
  g_timeout_add_once(static_cast<guint>(duration.count()), +[](gpointer done) { *static_cast<bool*>(done) = true; }, &elapsed);
  iterateUntil([&] { return elapsed; });
}

class BenchBrowser final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest&) override { return {}; }
};

// One conversation page as the window shows it: an item with our page in a window, joined to a bridge
// without a runtime. Its view's end is recorded, so that a closed page whose view lives on is seen.
struct Page {
  struct Services {
    const char* resources;
    foundation::Clock& clock;
    foundation::BlockingExecutor& encoding;
    platform::UserDefaults& defaults;
  };
  Page(const Services& services, ConversationWebKitWarmup* warmup, std::shared_ptr<int> finalizedViews)
      : finalized(std::move(finalizedViews)) {
    item = ConversationWebItem::make({services.resources, std::string("thread-1"), std::nullopt,
                                      [] { return WayfernLanguage::english; }, std::make_shared<BenchBrowser>(), warmup});
    bridge = ConversationWebItemBridge::attach(
        {item, AgentRuntimeService{AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()},
         &services.clock, &services.encoding, &services.defaults, {}});
    view = item->makeWebView();
    g_object_weak_ref(G_OBJECT(view), +[](gpointer counter, GObject*) { ++*static_cast<int*>(counter); }, finalized.get());
    window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 800, 600);
    gtk_window_set_child(window, GTK_WIDGET(view));
    gtk_window_present(window);
  }
  ~Page() {
    item->dismantleWebView(view);
    gtk_window_destroy(window);
    g_object_unref(view);
  }
  bool ready() const { return !item->isDocumentLoading(); }

  std::shared_ptr<int> finalized;  // held so that the counter outlives the view
  std::shared_ptr<ConversationWebItem> item;
  std::shared_ptr<ConversationWebItemBridge> bridge;
  WebKitWebView* view = nullptr;
  GtkWindow* window = nullptr;
};

boost::asio::awaitable<void> deliver(std::shared_ptr<ConversationWebItemBridge> bridge, VadedJSONValue message,
                                     bool& accepted, bool& done) {
  accepted = co_await bridge->deliverJSON(std::move(message), *bridge->generation());
  done = true;
}

bool deliverOnce(const Page& page, const VadedJSONValue& message) {
  bool accepted = false;
  bool done = false;
  foundation::spawnTask(GLibMainContextExecutor{}, deliver(page.bridge, message, accepted, done), "memory delivery");
  return iterateUntil([&] { return done; }) && accepted;
}

// A baseline program's figures: its own memory and, with a web view, its web process's.
struct Baseline {
  Memory window;
  std::optional<Memory> web;
};

std::optional<Baseline> measureBaseline(bool withWebView) {
  int pipe[2];
  if (::pipe(pipe) != 0) return std::nullopt;
  const std::string program =
      foundation::testing::buildPath(withWebView ? "CT_BARE_WEB_VIEW_MEMORY" : "CT_BARE_GTK_WINDOW_MEMORY");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe[1], STDOUT_FILENO);
    ::execl(program.c_str(), program.c_str(), nullptr);
    std::_Exit(127);
  }
  ::close(pipe[1]);
  std::string text;
  char buffer[256];
  for (ssize_t count; (count = ::read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(count));
  ::close(pipe[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  Baseline baseline;
  Memory web;
  const int read = std::sscanf(text.c_str(), "%lf %lf %lf %lf", &baseline.window.residentMiB,
                               &baseline.window.proportionalMiB, &web.residentMiB, &web.proportionalMiB);
  if (read != (withWebView ? 4 : 2)) return std::nullopt;
  if (withWebView) baseline.web = web;
  return baseline;
}

struct Reading {
  Memory application;
  std::optional<Memory> web;
};

Reading readOnce() {
  Reading reading{memoryOf(::getpid()), std::nullopt};
  const auto web = bench::webProcessesBelowThisOne();
  if (web.size() == 1) reading.web = memoryOf(web.front());
  return reading;
}

// The smallest of a reading a second over `settle`: the engine frees a closed page's objects at its
// next collection, which comes on its own timers, so a single reading would show them or not by chance.
Reading read(std::chrono::seconds settle = kSettle) {
  Reading smallest = readOnce();
  for (auto waited = 0s; waited < settle; ++waited) {
    idleFor(1s);
    const Reading next = readOnce();
    if (next.application.residentMiB < smallest.application.residentMiB) smallest.application = next.application;
    if (next.web && (!smallest.web || next.web->residentMiB < smallest.web->residentMiB)) smallest.web = next.web;
  }
  return smallest;
}

void show(const char* what, const Reading& reading) {
  std::printf("%-48s this process %6.1f MiB (PSS %6.1f)", what, reading.application.residentMiB,
              reading.application.proportionalMiB);
  if (reading.web) {
    std::printf(", web process %6.1f MiB (PSS %6.1f)\n", reading.web->residentMiB, reading.web->proportionalMiB);
  } else {
    std::printf(", %zu web processes\n", bench::webProcessesBelowThisOne().size());
  }
}

double webResident(const Reading& reading) { return reading.web ? reading.web->residentMiB : 0; }

int run(const char* resources) {
  const auto bareWindow = measureBaseline(false);
  const auto engineFloor = measureBaseline(true);
  if (!bareWindow || !engineFloor) {
    std::printf("a baseline program failed: the bare GTK window, or the same with a web view\n");
    return 1;
  }
  const Memory* const bare = &bareWindow->window;
  chooseRendererBeforeDisplayOpens();
  gtk_init();
  const Reading gtkUp = read(0s);  // before the choice settles the engine's display
  keepRendererChoiceFromChildren();
  foundation::SystemClock clock;
  foundation::BlockingExecutor encoding;
  platform::InMemoryUserDefaults defaults;
  const Page::Services services{resources, clock, encoding, defaults};
  const auto finalized = std::make_shared<int>(0);

  std::printf("%-48s this process %6.1f MiB (PSS %6.1f)\n", "baseline, a bare GTK window mapped:", bare->residentMiB,
              bare->proportionalMiB);
  std::printf("%-48s this process %6.1f MiB (PSS %6.1f), web process %6.1f MiB (PSS %6.1f)\n",
              "the engine's floor, the same with a blank web view:", engineFloor->window.residentMiB,
              engineFloor->window.proportionalMiB, engineFloor->web->residentMiB, engineFloor->web->proportionalMiB);
  show("GTK up, no web view:", gtkUp);

  ConversationWebKitWarmup warmup(resources, 0ms);
  warmup.start();
  if (!iterateUntil([&] { return warmup.hasWarmView(); })) return 1;
  const Reading warm = read();
  show("the warm-up view ready (no window):", warm);

  auto first = std::make_unique<Page>(services, &warmup, finalized);
  if (!iterateUntil([&] { return first->ready(); })) return 1;
  const Reading onePage = read();
  show("one page in a window:", onePage);

  auto second = std::make_unique<Page>(services, nullptr, finalized);
  if (!iterateUntil([&] { return second->ready(); })) return 1;
  const Reading twoPages = read();
  show("one more page in a window:", twoPages);

  const VadedJSONValue small = VadedJSONObject{{"type", "benchPayload"}, {"text", std::string(1024, 'x')}};
  for (int delivery = 0; delivery < kDeliveries; ++delivery) {
    if (!deliverOnce(*first, small)) {
      std::printf("the page refused a 1 KiB delivery\n");
      return 1;
    }
  }
  const Reading delivered = read();
  show("after 1,050 deliveries of 1 KiB to the first:", delivered);

  second.reset();
  const auto openAndClose = [&] {
    for (int closed = 0; closed < kClosedPages; ++closed) {
      Page page(services, nullptr, finalized);
      if (!iterateUntil([&] { return page.ready(); })) return false;
    }
    return true;
  };
  if (!openAndClose()) return 1;
  const Reading afterClosing = read(kSettleAfterClosing);
  show("the second and 8 more pages opened and closed:", afterClosing);
  if (!openAndClose()) return 1;
  const Reading afterClosingAgain = read(kSettleAfterClosing);
  show("8 more pages opened and closed:", afterClosingAgain);
  std::printf("closed pages whose web view was finalized: %d of %d\n", *finalized, 2 * kClosedPages + 1);

  const double addedApplication = twoPages.application.residentMiB - onePage.application.residentMiB;
  const double addedWeb = webResident(twoPages) - webResident(onePage);
  std::printf("one more conversation web view (what each companion panel adds: it hosts the same page in a view of its "
              "own) costs %.1f MiB here and %.1f MiB in the web process\n",
              addedApplication, addedWeb);
  if (!warm.web || !delivered.web || !afterClosing.web || !afterClosingAgain.web) return 1;
  const double warmAdded = warm.application.residentMiB - gtkUp.application.residentMiB;
  std::printf("the warm-up view adds %.1f MiB to this process over GTK alone; GTK alone is %.1f MiB above the bare window\n",
              warmAdded, gtkUp.application.residentMiB - bare->residentMiB);
  const double deliveriesAdded = delivered.web->residentMiB - webResident(twoPages);
  const double deliveriesAddedHere = delivered.application.residentMiB - twoPages.application.residentMiB;
  std::printf(
      "figure ConversationWebViewMemory bare_window_MiB %.2f\n"
      "figure ConversationWebViewMemory gtk_up_MiB %.2f\n"
      "figure ConversationWebViewMemory warm_view_added_MiB %.2f\n"
      "figure ConversationWebViewMemory warm_view_web_process_MiB %.2f\n"
      "figure ConversationWebViewMemory added_view_application_MiB %.2f\n"
      "figure ConversationWebViewMemory added_view_web_process_MiB %.2f\n"
      "figure ConversationWebViewMemory deliveries_added_MiB %.2f\n"
      "figure ConversationWebViewMemory deliveries_added_application_MiB %.2f\n"
      "figure ConversationWebViewMemory closed_pages_over_one_page %.3f\n"
      "figure ConversationWebViewMemory closed_pages_growth_MiB %.2f\n"
      "figure ConversationWebViewMemory one_page_web_process_MiB %.2f\n"
      "figure ConversationWebViewMemory engine_floor_MiB %.2f\n"
      "figure ConversationWebViewMemory engine_floor_web_process_MiB %.2f\n"
      "figure ConversationWebViewMemory page_above_engine_floor_MiB %.2f\n"
      "figure ConversationWebViewMemory delivered_web_process_MiB %.2f\n"
      "figure ConversationWebViewMemory delivered_above_engine_floor_MiB %.2f\n",
      bare->residentMiB, gtkUp.application.residentMiB, warmAdded, warm.web->residentMiB, addedApplication, addedWeb,
      deliveriesAdded, deliveriesAddedHere, afterClosing.web->residentMiB / webResident(onePage),
      afterClosingAgain.web->residentMiB - afterClosing.web->residentMiB, webResident(onePage),
      engineFloor->window.residentMiB, engineFloor->web->residentMiB, webResident(onePage) - engineFloor->web->residentMiB,
      delivered.web->residentMiB, delivered.web->residentMiB - engineFloor->web->residentMiB);
  first.reset();
  warmup.finish();
  return 0;
}

}  // namespace
}  // namespace wayfern

int main() {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs a display and a session bus: run it under dbus-run-session and xvfb-run\n");
    return 2;
  }
  return wayfern::run(foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES").c_str());
}
