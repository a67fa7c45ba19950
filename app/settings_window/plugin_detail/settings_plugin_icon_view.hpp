#pragma once
// SettingsPluginIconView: a plugin's icon as a square tile of a given size with rounded corners, filled
// and outlined from the settings palette: the plugin's own image from a local file or an https address
// (through the application's icon loader, never read on the main thread), else the puzzle-piece symbol,
// faint while a remote image loads. Built again for the other appearance when the theme changes. Hidden
// from accessibility. Main thread.
#include <boost/asio/any_io_executor.hpp>
#include <memory>
#include <optional>

#include "app/settings_window/plugin_detail/settings_plugin_icon_loader.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_icon_plan.hpp"
#include "foundation/concurrency/owned_task.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsPluginIconView {
 public:
  enum class Content { symbol, loadingSymbol, localImage, remoteImage };

  SettingsPluginIconView(AgentPluginIcon icon, double size, std::shared_ptr<SettingsPluginIconLoader> loader,
                         boost::asio::any_io_executor mainExecutor);
  ~SettingsPluginIconView();
  SettingsPluginIconView(const SettingsPluginIconView&) = delete;
  SettingsPluginIconView& operator=(const SettingsPluginIconView&) = delete;

  // The floating tile of a view that lives as long as the tile: the tile's parent holds it, and the view
  // (with its loading and its share of the loader) goes when the tile is finalized.
  static GtkWidget* tileOwningItsView(AgentPluginIcon icon, double size, std::shared_ptr<SettingsPluginIconLoader> loader,
                                      boost::asio::any_io_executor mainExecutor);

  GtkWidget* widget() const { return tile_; }
  Content content() const { return state_->content; }
  // False while a file is looked at or an image fetched.
  bool settled() const { return state_->settled; }

 private:
  struct State {
    GtkWidget* tile = nullptr;
    double size = 0;
    Content content = Content::symbol;
    bool settled = false;
  };
  static void show(State& state, Content content, const SettingsPluginIconTexture& texture);
  static boost::asio::awaitable<void> load(std::weak_ptr<State> weak, SettingsPluginIconPlan plan,
                                           std::shared_ptr<SettingsPluginIconLoader> loader);
  // For the appearance on screen now.
  void build();

  const AgentPluginIcon icon_;
  const std::shared_ptr<SettingsPluginIconLoader> loader_;
  const boost::asio::any_io_executor mainExecutor_;
  GtkWidget* tile_;
  bool tileOwnsView_ = false;  // else the view holds a reference to the tile
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::optional<foundation::OwnedTask<void>> loading_;
  unsigned long themeHandlers_[2] = {0, 0};
  unsigned rebuildSource_ = 0;
};

}  // namespace wayfern
