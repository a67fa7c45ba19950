// Plugins section figures: the plugins section of the settings window with a catalog of 500 plugins
// (100 installed, 400 to install, in 5 marketplaces), on the main thread: shown, from its creation to the
// first frame that draws its rows, and to the frame that draws the last of them (rows are built a few
// dozen per frame); then one keystroke in its search field, from the edit to the frame that shows the
// narrowed list. Each figure is the main thread's processor time over that span (filtering, building
// rows, layout and drawing; waiting for the next frame is not counted). Baseline, measured in the same
// run: the same with a catalog of no plugin. The catalog comes at once from an in-process answer.
// Medians of 5 runs. Run it under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" settings_plugins_section_figures
#include <gtk/gtk.h>
#include <time.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/plugins/view/settings_plugin_management_section_view.hpp"
#include "bench/short_run.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace {

using wayfern::AgentExtensionSettingsFailure;
template <class T>
using Result = wayfern::PluginSettingsResult<T>;

// The runtime's answers, at once: the catalog, an empty upgrade; nothing else is asked for here.
class ImmediateCatalog final : public wayfern::PluginSettingsBackend {
 public:
  explicit ImmediateCatalog(wayfern::AgentPluginCatalog catalog) : catalog_(std::move(catalog)) {}
  boost::asio::awaitable<Result<wayfern::AgentPluginCatalog>> loadPluginCatalog(bool) override { co_return catalog_; }
  boost::asio::awaitable<Result<wayfern::AgentPluginDetail>> readPlugin(wayfern::AgentPluginSummary) override {
    co_return std::unexpected(unused());
  }
  boost::asio::awaitable<Result<wayfern::AgentPluginInstallResult>> installPlugin(
      wayfern::AgentPluginSummary) override {
    co_return std::unexpected(unused());
  }
  boost::asio::awaitable<Result<void>> uninstallPlugin(wayfern::AgentPluginSummary) override {
    co_return std::unexpected(unused());
  }
  boost::asio::awaitable<Result<void>> addMarketplace(std::string, std::optional<std::string>,
                                                      std::vector<std::string>) override {
    co_return std::unexpected(unused());
  }
  boost::asio::awaitable<Result<wayfern::AgentPluginMarketplaceUpgradeResult>> upgradeMarketplaces() override {
    co_return wayfern::AgentPluginMarketplaceUpgradeResult{};
  }
  boost::asio::awaitable<Result<void>> removeMarketplace(wayfern::AgentPluginMarketplace) override {
    co_return std::unexpected(unused());
  }
  boost::asio::awaitable<void> refresh(bool) override { co_return; }
  boost::asio::awaitable<void> authenticate(wayfern::AgentMcpServer) override { co_return; }
  const std::vector<wayfern::AgentMcpServer>& mcpServers() const override { return servers_; }
  const std::set<std::string>& pendingOAuthServerNames() const override { return names_; }
  const std::set<std::string>& awaitingOAuthServerNames() const override { return names_; }
  const std::map<std::string, wayfern::AgentMcpOAuthCompletion>& oauthCompletions() const override {
    return completions_;
  }
  std::uint64_t addObserver(std::function<void()>) override { return 1; }
  void removeObserver(std::uint64_t) override {}

 private:
  static AgentExtensionSettingsFailure unused() { return AgentExtensionSettingsFailure::selectionStale(); }

  wayfern::AgentPluginCatalog catalog_;
  std::vector<wayfern::AgentMcpServer> servers_;
  std::set<std::string> names_;
  std::map<std::string, wayfern::AgentMcpOAuthCompletion> completions_;
};

wayfern::AgentPluginCatalog catalogOf(int plugins) {
  static const char* const kCategories[] = {"Design", "Data", "Code", "Writing", "Research", "Productivity"};
  wayfern::AgentPluginCatalog catalog;
  const int marketplaces = 5;
  for (int m = 0; m < marketplaces; ++m) {
    wayfern::AgentPluginMarketplace marketplace{.name = "market" + std::to_string(m),
                                                .displayName = "Market " + std::to_string(m),
                                                .path = "/srv/market" + std::to_string(m),
                                                .plugins = {}};
    for (int p = m; p < plugins; p += marketplaces) {
      wayfern::AgentPluginSummary plugin;
      plugin.pluginID = "plugin" + std::to_string(p);
      plugin.name = plugin.pluginID;
      plugin.displayName = "Plugin number " + std::to_string(p);
      plugin.shortDescription = "Does the work of plugin " + std::to_string(p) + " across the files of a folder.";
      plugin.developerName = "Maker " + std::to_string(p % 17);
      plugin.category = kCategories[p % 6];
      plugin.version = "1." + std::to_string(p % 10) + ".0";
      plugin.marketplaceName = marketplace.name;
      plugin.marketplacePath = marketplace.path;
      plugin.installed = p % 5 == 0;
      plugin.authenticationPolicy = wayfern::AgentPluginAuthenticationPolicy::onUse;
      plugin.source.value = wayfern::AgentPluginSource::Remote{};
      marketplace.plugins.push_back(std::move(plugin));
    }
    catalog.marketplaces.push_back(std::move(marketplace));
  }
  for (int p = 1; p < std::min(plugins, 40); p += 7) catalog.featuredPluginIDs.push_back("plugin" + std::to_string(p));
  return catalog;
}

struct Figures {
  double firstShow = -1;
  double allRows = -1;
  double keystroke = -1;
};

// Runs GTK's and the executor's work until `done` (false after 10 s). It sleeps in GTK's poll while
// neither has work, woken each millisecond to look at the executor, so waiting costs no processor time.
bool runUntil(boost::asio::io_context& main, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const guint wake = g_timeout_add(
      1, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool reached = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      reached = false;
      break;
    }
    main.restart();
    if (main.poll() == 0) g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(wake);
  return reached;
}

// The main thread's processor time, in milliseconds.
double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

Figures measure(int plugins) {
  boost::asio::io_context main;
  foundation::SystemClock clock;
  Figures figures;
  const double start = threadMilliseconds();
  auto section =
      std::make_shared<wayfern::SettingsPluginManagementSection>(wayfern::SettingsPluginManagementSection::Dependencies{
          .backend = std::make_shared<ImmediateCatalog>(catalogOf(plugins)),
          .officeTools = nullptr,
          .mainExecutor = main.get_executor(),
          .clock = &clock,
          .launchState = wayfern::AgentRuntimeLaunchState::notStarted()});
  auto view = std::make_unique<wayfern::SettingsPluginManagementSectionView>(
      section, main.get_executor(), wayfern::WayfernLanguage::english, wayfern::SettingsPluginSectionPresenters{});
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(window, 760, 900);
  wayfern::SettingsDetailScrollView scroll;
  scroll.append(view->widget());
  gtk_window_set_child(window, scroll.widget());
  gtk_window_present(window);
  long frames = 0;
  GdkFrameClock* frameClock = nullptr;
  const auto drawnOnce = [&] {
    if (!frameClock && gtk_widget_get_realized(GTK_WIDGET(window))) {
      frameClock = gtk_widget_get_frame_clock(GTK_WIDGET(window));
      g_signal_connect(frameClock, "after-paint",
                       G_CALLBACK(+[](GdkFrameClock*, gpointer count) { ++*static_cast<long*>(count); }), &frames);
    }
    return frameClock != nullptr;
  };
  // The first frame once the catalog's rows (or its empty labels) are in place.
  const auto listed = [&] {
    return section->model()->catalog() && !section->model()->isLoading() &&
           !section->model()->isAutomaticallyUpdating();
  };
  if (!runUntil(main, [&] { return drawnOnce() && listed(); })) return figures;
  view->update();
  const long before = frames;
  if (!runUntil(main, [&] { return frames > before; })) return figures;
  figures.firstShow = threadMilliseconds() - start;
  if (!runUntil(main, [&] { return !view->rowsPending(); })) return figures;
  const long built = frames;
  if (!runUntil(main, [&] { return frames > built; })) return figures;
  figures.allRows = threadMilliseconds() - start;

  // One keystroke: "7" keeps the plugins whose texts hold a 7.
  const long typed = frames;
  const double keystroke = threadMilliseconds();
  gtk_editable_set_text(GTK_EDITABLE(view->parts().search), "7");
  if (!runUntil(main, [&] { return frames > typed && !view->rowsPending(); })) return figures;
  figures.keystroke = threadMilliseconds() - keystroke;
  g_signal_handlers_disconnect_by_data(frameClock, &frames);
  gtk_window_destroy(window);
  view.reset();
  section.reset();
  runUntil(main, [] { return !g_main_context_pending(nullptr); });
  return figures;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  // As the application chooses before its display opens: no GL unless the environment asks for it.
  if (!g_getenv("GSK_RENDERER") && !g_getenv("GDK_DEBUG")) g_setenv("GDK_DEBUG", "gl-disable", TRUE);
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  std::vector<double> shows, allRows, keystrokes, emptyShows, emptyKeystrokes;
  const auto runs = wayfern::bench::measuredOrShort(5, 1);
  for (int run = 0; run < runs; ++run) {
    const auto full = measure(500);
    const auto empty = measure(0);
    if (full.firstShow < 0 || full.allRows < 0 || full.keystroke < 0 || empty.firstShow < 0 || empty.keystroke < 0) {
      std::fprintf(stderr, "the plugins section did not show its catalog or stopped drawing\n");
      return 1;
    }
    shows.push_back(full.firstShow);
    allRows.push_back(full.allRows);
    keystrokes.push_back(full.keystroke);
    emptyShows.push_back(empty.firstShow);
    emptyKeystrokes.push_back(empty.keystroke);
  }
  std::printf(
      "figure SettingsPluginsSectionFigures first_show_ms %.1f\n"
      "figure SettingsPluginsSectionFigures empty_first_show_ms %.1f\n"
      "figure SettingsPluginsSectionFigures all_rows_ms %.1f\n"
      "figure SettingsPluginsSectionFigures keystroke_ms %.1f\n"
      "figure SettingsPluginsSectionFigures empty_keystroke_ms %.1f\n",
      median(shows), median(emptyShows), median(allRows), median(keystrokes), median(emptyKeystrokes));
  return 0;
}
