// Settings window figures: from asking for the window to its first frame drawn, and from a sidebar
// click to the new page's first frame, each the median of repeated runs in one process. Baselines,
// measured in the same run: a bare window of the same size to its first frame, and a label's text
// changed to the next frame. Run it under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" settings_window_figures [runs]
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/settings_window/window/settings_root_view.hpp"
#include "bench/settings_root_figures.hpp"
#include "bench/window_frame_figures.hpp"

namespace {

using window_figures::FiguresClock;
using window_figures::iterateUntil;
using window_figures::median;
using window_figures::millisecondsSince;
using window_figures::PaintCount;

struct OpenedWindow {
  GtkWindow* window;
  PaintCount paints;
};

// From the request to the first frame; `content` makes the window's child.
double openToFirstFrame(const std::function<GtkWidget*()>& content, OpenedWindow& opened) {
  const auto start = FiguresClock::now();
  opened.window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(opened.window, 1024, 800);
  PaintCount::watch(GTK_WIDGET(opened.window), &opened.paints);
  gtk_window_set_child(opened.window, content());
  gtk_window_present(opened.window);
  if (!iterateUntil([&] { return opened.paints.frames > 0; })) return -1;
  return millisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init();
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  wayfern::SettingsNavigationState state;
  std::vector<double> opens, bareOpens, switches, labelChanges;
  for (int run = 0; run < runs; ++run) {
    std::unique_ptr<wayfern::SettingsRootView> root;
    OpenedWindow settings{};
    opens.push_back(openToFirstFrame(
        [&] {
          root = std::make_unique<wayfern::SettingsRootView>(
              window_figures::quietSettingsNavigation(&state),
              wayfern::SettingsRootView::Parts{}, wayfern::WayfernLanguage::english);
          return root->widget();
        },
        settings));
    for (const auto page : {wayfern::SettingsPage::skillsAndMcp, wayfern::SettingsPage::account,
                            wayfern::SettingsPage::personalization, wayfern::SettingsPage::general}) {
      const int before = settings.paints.frames;
      const auto start = FiguresClock::now();
      root->navigation().sidebarClicked(page);
      if (!iterateUntil([&] { return settings.paints.frames > before; })) return 1;
      switches.push_back(millisecondsSince(start));
    }
    root.reset();
    gtk_window_destroy(settings.window);

    OpenedWindow bare{};
    GtkWidget* label = nullptr;
    bareOpens.push_back(openToFirstFrame(
        [&] {
          label = gtk_label_new("General");
          return label;
        },
        bare));
    const int before = bare.paints.frames;
    const auto start = FiguresClock::now();
    gtk_label_set_text(GTK_LABEL(label), "Skills & MCP Servers");
    if (!iterateUntil([&] { return bare.paints.frames > before; })) return 1;
    labelChanges.push_back(millisecondsSince(start));
    gtk_window_destroy(bare.window);
    iterateUntil([] { return !g_main_context_pending(nullptr); });
  }
  if (std::ranges::any_of(opens, [](double value) { return value < 0; })) return 1;
  std::printf("figure SettingsWindowFigures window_open_ms %.1f\nfigure SettingsWindowFigures bare_window_ms %.1f\n"
              "figure SettingsWindowFigures page_switch_ms %.1f\nfigure SettingsWindowFigures label_change_ms %.1f\n",
              median(opens), median(bareOpens), median(switches), median(labelChanges));
  return 0;
}
