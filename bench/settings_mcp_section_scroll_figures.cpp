// MCP section scroll figures: the MCP card with 50 servers the stand-in runtime lists (ten of them
// configured, each with tools and a resource) in a settings column, scrolled down and back up 40 points
// a frame; the figure is the longest frame, from the frame clock's before-paint to its after-paint.
// Baseline, measured in the same run: a column of 50 plain two-line rows of the same height, scrolled
// the same way. Also shown: a startup status the runtime reports, to the frame with the rebuilt list. Run it under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" settings_mcp_section_scroll_figures [passes]
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/settings_window/mcp_configuration/view/testing/settings_mcp_section_session.hpp"
#include "bench/short_run.hpp"

namespace {

// The longest frame the window's clock runs while `scroll` moves one step per frame over the range.
class FrameWatch {
 public:
  explicit FrameWatch(GtkWidget* window) : clock_(gtk_widget_get_frame_clock(window)) {
    // A frame's work runs from its before-paint phase (then its update, layout and paint) to its after-paint.
    started_ = g_signal_connect(clock_, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                                  static_cast<FrameWatch*>(self)->frameStart_ = g_get_monotonic_time();
                                }),
                                this);
    ended_ = g_signal_connect(clock_, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                                auto& watch = *static_cast<FrameWatch*>(self);
                                const double micros = static_cast<double>(g_get_monotonic_time() - watch.frameStart_);
                                if (watch.counting_) watch.longest_ = std::max(watch.longest_, micros / 1000);
                                ++watch.frames_;
                              }),
                              this);
  }
  ~FrameWatch() {
    g_signal_handler_disconnect(clock_, started_);
    g_signal_handler_disconnect(clock_, ended_);
  }
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

  // Scrolls `scroller` down to its end and back, one step per drawn frame; false when a frame did not come.
  template <class Run>
  bool scrollThrough(GtkScrolledWindow* scroller, int passes, Run&& runUntil) {
    GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(scroller);
    counting_ = true;
    for (int pass = 0; pass < passes; ++pass) {
      for (const double direction : {40.0, -40.0}) {
        for (;;) {
          const double limit = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
          const double next = std::clamp(gtk_adjustment_get_value(adjustment) + direction, 0.0, limit);
          if (next == gtk_adjustment_get_value(adjustment)) break;
          const long before = frames_;
          gtk_adjustment_set_value(adjustment, next);
          if (!runUntil([&] { return frames_ > before; })) return false;
          ++steps_;
        }
      }
    }
    counting_ = false;
    return true;
  }
  // From a change the runtime reports to the frame that shows it, as the median of `runs`.
  template <class Run>
  double changeToFrame(int runs, const std::function<void(int run)>& change, Run&& runUntil) {
    std::vector<double> durations;
    for (int run = 0; run < runs; ++run) {
      const long before = frames_;
      const gint64 start = g_get_monotonic_time();
      change(run);
      if (!runUntil([&] { return frames_ > before; })) return -1;
      durations.push_back(static_cast<double>(g_get_monotonic_time() - start) / 1000);
    }
    std::sort(durations.begin(), durations.end());
    return durations[durations.size() / 2];
  }
  double longestMilliseconds() const { return longest_; }
  long steps() const { return steps_; }

 private:
  GdkFrameClock* clock_;
  gulong started_ = 0;
  gulong ended_ = 0;
  gint64 frameStart_ = 0;
  bool counting_ = false;
  double longest_ = 0;
  long frames_ = 0;
  long steps_ = 0;
};

std::string figuresServers() {
  std::string configured, listed;
  for (int index = 0; index < 50; ++index) {
    const std::string name = "server" + std::to_string(index);
    if (index % 5 == 0) {
      configured += std::string(configured.empty() ? "" : ",") + "\"" + name + "\": {\"command\": \"run-" + name +
                    "\", \"args\": [\"--port\", \"" + std::to_string(9000 + index) + "\"]}";
    }
    listed += std::string(listed.empty() ? "" : ",") + R"({"name": ")" + name +
              R"(", "authStatus": ")" + (index % 7 == 0 ? "notLoggedIn" : "unsupported") +
              R"(", "serverInfo": {"name": ")" + name + R"(", "title": "Server )" + std::to_string(index) +
              R"(", "version": "1.0"}, "tools": {"find": {"name": "find", "description": "finds"}, "read": {"name": "read"},
                   "write": {"name": "write"}}, "resources": [{"uri": "res://)" + name + R"(", "name": "notes"}],
              "resourceTemplates": []})";
  }
  return R"({"configuration": {"user": {"mcp_servers": {)" + configured + R"(}}}, "extensions": {"mcpServers": [)" +
         listed + "]}}";
}

class ScrollFigures final : public wayfern::testing::SettingsMcpSectionSession {
 public:
  void TestBody() override {}

  // -1 when the section did not show or a frame did not come.
  double sectionLongestFrame(int passes) {
    showSectionWith(figuresServers(), {}, 760, 700);
    waitUntilQuiet();
    if (handle_->mcpServers().size() != 50) return -1;
    FrameWatch watch(GTK_WIDGET(window_));
    if (!watch.scrollThrough(GTK_SCROLLED_WINDOW(scroll_->widget()), passes,
                             [&](const std::function<bool()>& done) { return runBothUntil(done, std::chrono::seconds(5)); })) {
      return -1;
    }
    sectionHeight = gtk_widget_get_height(view_->widget());
    // A startup status changes: the list of 50 rows is built again and drawn.
    listChange = watch.changeToFrame(
        9,
        [&](int run) {
          handle_->handleDelivery(wayfern::AgentRuntimeDelivery::notification(
              "mcpServer/startupStatus/updated",
              json(R"({"name": "server3", "status": ")" + std::string(run % 2 == 0 ? "starting" : "ready") + "\"}")));
        },
        [&](const std::function<bool()>& done) { return runBothUntil(done, std::chrono::seconds(5)); });
    return watch.longestMilliseconds();
  }

  int sectionHeight = 0;
  double listChange = -1;
};

// The same number of two-line rows in a plain scrolled column.
double bareLongestFrame(int passes, int height) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(window, 760, 700);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  for (int index = 0; index < 50; ++index) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
    gtk_box_append(GTK_BOX(row), gtk_label_new(("Server " + std::to_string(index)).c_str()));
    gtk_box_append(GTK_BOX(row), gtk_label_new("3 tools"));
    gtk_box_append(GTK_BOX(column), row);
  }
  gtk_widget_set_size_request(column, -1, height);
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), column);
  gtk_window_set_child(window, scroller);
  gtk_window_present(window);
  const auto runUntil = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    return done();
  };
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
  runUntil([&] {
    return gtk_widget_get_mapped(GTK_WIDGET(window)) &&
           gtk_adjustment_get_upper(adjustment) > gtk_adjustment_get_page_size(adjustment);
  });
  double longest = -1;
  {
    FrameWatch watch(GTK_WIDGET(window));
    if (watch.scrollThrough(GTK_SCROLLED_WINDOW(scroller), passes, runUntil)) longest = watch.longestMilliseconds();
  }
  gtk_window_destroy(window);
  return longest;
}

}  // namespace

int main(int argc, char** argv) {
  // As the application chooses before its display opens: no GL unless the environment asks for it.
  if (!g_getenv("GSK_RENDERER") && !g_getenv("GDK_DEBUG")) g_setenv("GDK_DEBUG", "gl-disable", TRUE);
  const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : static_cast<int>(wayfern::bench::measuredOrShort(3, 1));
  double section = -1, listChange = -1;
  int height = 0;
  {
    ScrollFigures figures;
    section = figures.sectionLongestFrame(passes);
    height = figures.sectionHeight;
    listChange = figures.listChange;
  }
  if (section < 0 || height <= 0 || listChange < 0) {
    std::fprintf(stderr, "the MCP section did not show its 50 servers or stopped drawing\n");
    return 1;
  }
  const double bare = bareLongestFrame(passes, height);
  if (bare < 0) return 1;
  std::printf("figure SettingsMcpSectionScrollFigures longest_frame_ms %.1f\n"
              "figure SettingsMcpSectionScrollFigures bare_longest_frame_ms %.1f\n"
              "figure SettingsMcpSectionScrollFigures list_change_ms %.1f\n",
              section, bare, listChange);
  return 0;
}
