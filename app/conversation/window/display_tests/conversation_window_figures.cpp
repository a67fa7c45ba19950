// Figures of the conversation window, printed rather than asserted (run under Xvfb, not by ctest):
// a window opened on a thread until our page reports documentReady, from the view the warm-up prepared,
// beside its floor in the same runs (a bare GTK window given a plain web view whose process runs, to a
// blank document's load end); and the GTK frame clock's frames while the history list of 10,000 threads
// scrolls. `./dev bench` runs it.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "app/conversation/window/display_tests/conversation_window_fixture.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::ConversationWindowViewTest;
using testing::containsLabel;
using testing::kEmptyListRule;
using testing::runMainLoopFor;
using testing::runMainLoopUntil;
using testing::windowPageRule;

// Prints the figures of `values` and gives their median.
double printFigures(const char* name, std::vector<double> values) {
  std::ranges::sort(values);
  const auto at = [&](double share) { return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))]; };
  std::printf("%s: n=%zu median=%.2f p95=%.2f max=%.2f min=%.2f ms\n", name, values.size(), at(0.5), at(0.95), values.back(),
              values.front());
  return at(0.5);
}

// The web view the window shows, if any.
WebKitWebView* shownWebView(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (WebKitWebView* view = shownWebView(child)) return view;
  }
  return nullptr;
}

// When the document's load started and committed, in milliseconds after the window was asked for.
struct LoadPhases {
  std::chrono::steady_clock::time_point start;
  std::vector<double> started;
  std::vector<double> committed;

  static void record(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* loading = static_cast<LoadPhases*>(data);
    const double at = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loading->start).count();
    if (event == WEBKIT_LOAD_STARTED) loading->started.push_back(at);
    if (event == WEBKIT_LOAD_COMMITTED) loading->committed.push_back(at);
  }
};

// The floor of a window's page: a plain web view, its process started by a first blank load, moved to a
// new bare window each time and given a blank document.
class BareWindowWithABlankDocument {
 public:
  BareWindowWithABlankDocument() : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()))) {
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer loads) {
                       if (event == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(loads);
                     }),
                     &finishedLoads_);
    (void)openedMilliseconds();
  }
  ~BareWindowWithABlankDocument() {
    if (window_) gtk_window_destroy(window_);
    g_object_unref(view_);
  }
  BareWindowWithABlankDocument(const BareWindowWithABlankDocument&) = delete;
  BareWindowWithABlankDocument& operator=(const BareWindowWithABlankDocument&) = delete;

  // From the window's making to the blank document's load end; nothing when it never ended.
  std::optional<double> openedMilliseconds() {
    if (window_) gtk_window_destroy(window_);
    const int before = finishedLoads_;
    const auto start = std::chrono::steady_clock::now();
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 800, 600);
    gtk_window_set_child(window_, GTK_WIDGET(view_));
    gtk_window_present(window_);
    webkit_web_view_load_html(view_, "<!doctype html><html><body></body></html>", "about:blank");
    if (!runMainLoopUntil([&] { return finishedLoads_ > before; }, 60s)) return std::nullopt;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  WebKitWebView* view_;
  GtkWindow* window_ = nullptr;
  int finishedLoads_ = 0;
};

class ConversationWindowFigures : public ConversationWindowViewTest {
 protected:
  bool documentReady() const {
    return std::ranges::any_of(pageMessages_, [](const foundation::Json& message) {
      const auto* kind = message.findString("kind");
      return kind && *kind == "documentReady";
    });
  }
  void closeWindow() {
    gtk_window_destroy(window_);
    window_ = nullptr;
    view_.reset();
    runMainLoopFor(300ms);
  }
};

TEST_F(ConversationWindowFigures, WindowOpenedOnAThreadUntilThePageIsReady) {
  pageResources_ = foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES");
  openWindow({windowPageRule(0, 3, std::nullopt), kEmptyListRule});
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().size() == 3; }));
  const auto threads = model_->historyThreads();
  // The first page warms the web process.
  view_->historyList().activate(0);
  ASSERT_TRUE(runMainLoopUntil([&] { return documentReady(); }, 60s));
  closeWindow();
  std::vector<double> opened;
  std::vector<double> built;  // the window's widgets made and the thread's item and web view in place
  std::vector<double> bare;
  auto bareWindow = std::make_unique<BareWindowWithABlankDocument>();
  LoadPhases phases;
  for (int run = 0; run < 20; ++run) {
    pageMessages_.clear();
    // The application's warm-up: a view prepared ahead, which the next conversation takes.
    ConversationWebKitWarmup warmup(pageResources_, std::chrono::milliseconds(0));
    warmup.start();
    ASSERT_TRUE(runMainLoopUntil([&] { return warmup.hasWarmView(); }, 60s));
    warmup_ = &warmup;
    const auto start = std::chrono::steady_clock::now();
    showWindow();
    model_->selectHistoryThread(threads[static_cast<std::size_t>(run) % threads.size()].id);
    built.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    phases.start = start;
    g_signal_connect(shownWebView(GTK_WIDGET(window_)), "load-changed", G_CALLBACK(&LoadPhases::record), &phases);
    ASSERT_TRUE(runMainLoopUntil([&] { return documentReady(); }, 60s));
    opened.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    closeWindow();
    warmup_ = nullptr;
    const auto bareOpened = bareWindow->openedMilliseconds();
    ASSERT_TRUE(bareOpened) << "a plain web view never loaded a blank document";
    bare.push_back(*bareOpened);
  }
  bareWindow.reset();
  // The lines that begin with "figure" are what `./dev bench` reads its verdicts from.
  std::printf("figure ConversationWindow window_ready_ms %.3f\n", printFigures("window open to documentReady (warm)", opened));
  printFigures("of which the window and the item built", built);
  printFigures("the document's load started", phases.started);
  printFigures("the document committed", phases.committed);
  std::printf("figure ConversationWindow bare_window_blank_document_ms %.3f\n",
              printFigures("a bare window's plain web view to a blank document loaded", bare));
}

// This thread's CPU time, in milliseconds: what a frame's work cost whether or not the machine's load
// kept the thread waiting in between.
double threadCPUMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct FrameProbe {
  GtkAdjustment* adjustment = nullptr;
  double step = 0;
  gint64 updateStart = 0;
  double updateCPUStart = 0;
  gint64 layoutEnd = 0;
  gint64 paintEnd = 0;
  gint64 lastFrameTime = 0;
  std::vector<double> work;       // update to after-paint, per frame
  std::vector<double> cpuWork;    // the same frames' CPU time on the main thread
  std::vector<double> layout;     // update to the end of layout: the rows bound and measured
  std::vector<double> paint;      // the end of layout to the end of paint: drawn and handed to the display
  std::vector<double> intervals;  // between frame clock frame times
  int frames = 0;
  int maxFrames = 0;
};

TEST_F(ConversationWindowFigures, ScrollingTheHistoryOfTenThousandThreads) {
  constexpr int kThreads = 10'000;
  constexpr int kPage = 50;
  std::vector<std::string> rules;
  for (int from = 0; from < kThreads; from += kPage) {
    const bool last = from + kPage >= kThreads;
    rules.push_back(windowPageRule(from, from + kPage, last ? std::nullopt : std::optional<std::string>("c" + std::to_string(from + kPage))));
  }
  makesConversations_ = false;
  openWindow(rules);
  for (std::size_t pages = 1; pages * kPage <= kThreads; ++pages) {
    ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().size() == pages * kPage && !model_->isLoadingMoreHistory(); }, 60s));
    if (model_->historyHasMore()) view_->historyList().activate(static_cast<unsigned>(model_->historyThreads().size()));
  }
  ASSERT_EQ(model_->historyThreads().size(), static_cast<std::size_t>(kThreads));
  runMainLoopFor(500ms);

  GtkWidget* scrolled = gtk_widget_get_parent(view_->historyList().listView());
  ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scrolled));
  FrameProbe probe;
  probe.adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));
  probe.step = 120;  // a brisk scroll: 7,200 points a second at 60 frames a second
  probe.maxFrames = 1'500;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(view_->historyList().listView());
  ASSERT_NE(clock, nullptr);
  const auto update = g_signal_connect(clock, "update", G_CALLBACK(+[](GdkFrameClock* frameClock, gpointer data) {
                                         auto* p = static_cast<FrameProbe*>(data);
                                         p->updateStart = g_get_monotonic_time();
                                         p->updateCPUStart = threadCPUMilliseconds();
                                         const gint64 frameTime = gdk_frame_clock_get_frame_time(frameClock);
                                         if (p->lastFrameTime != 0) p->intervals.push_back(static_cast<double>(frameTime - p->lastFrameTime) / 1000.0);
                                         p->lastFrameTime = frameTime;
                                         gtk_adjustment_set_value(p->adjustment, gtk_adjustment_get_value(p->adjustment) + p->step);
                                       }),
                                       &probe);
  // Connected after GTK's own handlers, so these run once the window's layout and paint are done.
  const auto laidOut = g_signal_connect(clock, "layout", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                          static_cast<FrameProbe*>(data)->layoutEnd = g_get_monotonic_time();
                                        }),
                                        &probe);
  const auto drawn = g_signal_connect(clock, "paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                        static_cast<FrameProbe*>(data)->paintEnd = g_get_monotonic_time();
                                      }),
                                      &probe);
  const auto painted = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                          auto* p = static_cast<FrameProbe*>(data);
                                          if (p->updateStart == 0) return;
                                          p->work.push_back(static_cast<double>(g_get_monotonic_time() - p->updateStart) / 1000.0);
                                          p->cpuWork.push_back(threadCPUMilliseconds() - p->updateCPUStart);
                                          if (p->layoutEnd >= p->updateStart && p->paintEnd >= p->layoutEnd) {
                                            p->layout.push_back(static_cast<double>(p->layoutEnd - p->updateStart) / 1000.0);
                                            p->paint.push_back(static_cast<double>(p->paintEnd - p->layoutEnd) / 1000.0);
                                          }
                                          p->updateStart = 0;
                                          ++p->frames;
                                        }),
                                        &probe);
  gdk_frame_clock_begin_updating(clock);
  ASSERT_TRUE(runMainLoopUntil([&] { return probe.frames >= probe.maxFrames; }, 600s));
  gdk_frame_clock_end_updating(clock);
  g_signal_handler_disconnect(clock, update);
  g_signal_handler_disconnect(clock, painted);
  g_signal_handler_disconnect(clock, laidOut);
  g_signal_handler_disconnect(clock, drawn);
  std::printf("renderer %s\n", G_OBJECT_TYPE_NAME(gtk_native_get_renderer(GTK_NATIVE(window_))));
  std::printf("scrolled to %.0f of %.0f points\n", gtk_adjustment_get_value(probe.adjustment), gtk_adjustment_get_upper(probe.adjustment));
  printFigures("frame work while scrolling (update to after-paint)", probe.work);
  printFigures("of which layout (rows bound and measured)", probe.layout);
  printFigures("of which paint (drawn and presented)", probe.paint);
  printFigures("frame interval while scrolling", probe.intervals);
  const auto over = std::ranges::count_if(probe.work, [](double ms) { return ms > 16.0; });
  std::printf("frames with more than 16 ms of work: %td of %zu\n", over, probe.work.size());
  // A frame can take longer than its own work when the machine's load keeps the thread from running.
  printFigures("frame CPU time on the main thread", probe.cpuWork);
  const auto overInCPU = std::ranges::count_if(probe.cpuWork, [](double ms) { return ms > 16.0; });
  std::printf("frames with more than 16 ms of CPU time: %td of %zu\n", overInCPU, probe.cpuWork.size());
  std::printf("figure ConversationWindow frames_over_16ms %td\nfigure ConversationWindow frames_over_16ms_cpu %td\n"
              "figure ConversationWindow frames %zu\n",
              over, overInCPU, probe.work.size());
}

}  // namespace
}  // namespace wayfern
