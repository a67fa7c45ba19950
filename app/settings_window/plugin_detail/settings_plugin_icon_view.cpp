#include "app/settings_window/plugin_detail/settings_plugin_icon_view.hpp"

#include <gtk/gtk.h>

#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_style_sheet.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_points.hpp"
#include "app/settings_window/style/settings_icons.hpp"

namespace wayfern {

SettingsPluginIconView::SettingsPluginIconView(AgentPluginIcon icon, double size,
                                               std::shared_ptr<SettingsPluginIconLoader> loader,
                                               boost::asio::any_io_executor mainExecutor)
    : icon_(std::move(icon)),
      loader_(std::move(loader)),
      mainExecutor_(std::move(mainExecutor)),
      tile_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)) {
  SettingsPluginDetailStyleSheet::apply();
  g_object_ref_sink(tile_);
  state_->tile = tile_;
  state_->size = size;
  gtk_widget_add_css_class(tile_, "settings-plugin-icon-tile");
  gtk_widget_set_size_request(tile_, settingsPluginWholePoints(size), settingsPluginWholePoints(size));
  gtk_widget_set_halign(tile_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(tile_, GTK_ALIGN_CENTER);
  gtk_widget_set_overflow(tile_, GTK_OVERFLOW_HIDDEN);
  // The tile keeps its size whatever its content would like.
  gtk_widget_set_hexpand(tile_, FALSE);
  gtk_widget_set_vexpand(tile_, FALSE);
  gtk_accessible_update_state(GTK_ACCESSIBLE(tile_), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  // The candidates' order follows the appearance: built again once the theme's change has settled.
  GtkSettings* settings = gtk_settings_get_default();
  const char* signals[] = {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"};
  for (std::size_t index = 0; settings && index < std::size(signals); ++index) {
    themeHandlers_[index] =
        g_signal_connect(settings, signals[index], G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                           auto* view = static_cast<SettingsPluginIconView*>(self);
                           if (view->rebuildSource_) return;
                           view->rebuildSource_ = g_idle_add(
                               +[](gpointer data) -> gboolean {
                                 auto* idle = static_cast<SettingsPluginIconView*>(data);
                                 idle->rebuildSource_ = 0;
                                 idle->build();
                                 return G_SOURCE_REMOVE;
                               },
                               self);
                         }),
                         this);
  }
  build();
}

SettingsPluginIconView::~SettingsPluginIconView() {
  loading_.reset();
  if (GtkSettings* settings = gtk_settings_get_default()) {
    for (const unsigned long handler : themeHandlers_) {
      if (handler) g_signal_handler_disconnect(settings, handler);
    }
  }
  if (rebuildSource_) g_source_remove(rebuildSource_);
  state_->tile = nullptr;
  if (!tileOwnsView_) g_object_unref(tile_);
}

GtkWidget* SettingsPluginIconView::tileOwningItsView(AgentPluginIcon icon, double size,
                                                     std::shared_ptr<SettingsPluginIconLoader> loader,
                                                     boost::asio::any_io_executor mainExecutor) {
  auto* view = new SettingsPluginIconView(std::move(icon), size, std::move(loader), std::move(mainExecutor));
  GtkWidget* tile = view->tile_;
  view->tileOwnsView_ = true;
  g_object_set_data_full(G_OBJECT(tile), "ct-plugin-icon-view", view,
                         +[](gpointer data) { delete static_cast<SettingsPluginIconView*>(data); });
  // The view's own reference becomes the floating one that the parent takes over: a view holding its
  // tile while the tile holds the view would keep both, and the loader, for good.
  g_object_force_floating(G_OBJECT(tile));
  return tile;
}

void SettingsPluginIconView::build() {
  loading_.reset();
  const auto plan = SettingsPluginIconPlan::make(icon_, GtkSystemColors::currentColorScheme());
  if (!plan.localPaths.empty()) {
    // What was last loaded shows at once while the files are looked at again.
    SettingsPluginIconTexture last;
    for (const auto& path : plan.localPaths) {
      if ((last = loader_->lastLocal(path))) break;
    }
    show(*state_, last ? Content::localImage : Content::symbol, last);
  } else {
    auto kept = plan.remoteURL ? loader_->keptRemote(*plan.remoteURL) : nullptr;
    if (kept || !plan.remoteURL) {
      show(*state_, kept ? Content::remoteImage : Content::symbol, kept);
      state_->settled = true;
      return;
    }
    show(*state_, Content::loadingSymbol, nullptr);
  }
  state_->settled = false;
  loading_.emplace(mainExecutor_, load(state_, plan, loader_));
}

boost::asio::awaitable<void> SettingsPluginIconView::load(std::weak_ptr<State> weak, SettingsPluginIconPlan plan,
                                                          std::shared_ptr<SettingsPluginIconLoader> loader) {
  if (!plan.localPaths.empty()) {
    auto local = co_await loader->loadLocal(plan.localPaths);
    auto state = weak.lock();
    if (!state) co_return;
    if (local) {
      show(*state, Content::localImage, local);
      state->settled = true;
      co_return;
    }
    if (!plan.remoteURL) {
      show(*state, Content::symbol, nullptr);
      state->settled = true;
      co_return;
    }
    show(*state, Content::loadingSymbol, nullptr);
  }
  auto remote = co_await loader->loadRemote(*plan.remoteURL);
  auto state = weak.lock();
  if (!state) co_return;
  show(*state, remote ? Content::remoteImage : Content::symbol, remote);
  state->settled = true;
}

void SettingsPluginIconView::show(State& state, Content content, const SettingsPluginIconTexture& texture) {
  state.content = content;
  if (!state.tile) return;
  while (GtkWidget* child = gtk_widget_get_first_child(state.tile)) gtk_box_remove(GTK_BOX(state.tile), child);
  const auto geometry = SettingsPluginIconGeometry::forSize(state.size);
  const int inset = settingsPluginWholePoints(geometry.inset);
  // Inside the tile's 1-point border.
  const int side = std::max(1, settingsPluginWholePoints(state.size) - 2 * inset - 2);
  GtkWidget* shown = nullptr;
  if (texture) {
    // Drawn at the content's size whatever the image's own, its aspect ratio kept.
    shown = gtk_image_new_from_paintable(GDK_PAINTABLE(texture.get()));
    gtk_image_set_pixel_size(GTK_IMAGE(shown), side);
  } else {
    shown = gtk_image_new_from_icon_name(settingsIconName("puzzlepiece.extension"));
    gtk_widget_add_css_class(shown, "settings-plugin-icon-fallback");
    gtk_image_set_pixel_size(GTK_IMAGE(shown), std::max(1, settingsPluginWholePoints(state.size - 2 * geometry.inset -
                                                                                     2 * geometry.fallbackInset)));
    gtk_widget_set_opacity(shown, content == Content::loadingSymbol ? kSettingsPluginIconLoadingOpacity : 1.0);
  }
  for (auto* margin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom, gtk_widget_set_margin_start,
                       gtk_widget_set_margin_end}) {
    margin(shown, inset);
  }
  gtk_widget_set_halign(shown, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(shown, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(state.tile), shown);
}

}  // namespace wayfern
