#include "app/companion/host_composition/companion_panel_views.hpp"

#include <gtk/gtk.h>

#include <utility>

#include "app/companion/header/companion_header_view.hpp"
#include "app/companion/hosts/companion_conversation_host_view.hpp"
#include "app/companion/hosts/companion_conversation_web_host.hpp"
#include "app/home_settings/settings_adapters/wayfern_localized_view.hpp"

namespace wayfern {
namespace {

constexpr const char* kViewOwnersKey = "companion-panel-view-owners";

struct ViewOwners {
  std::shared_ptr<const void> view;
  std::shared_ptr<WayfernLocalizedView> localized;
};

// `tree` under the settings' language, in a box of its own that owns `view` (the object behind the tree)
// and the language wrapper. Both hold references to `tree`, never to the box, so the box's end ends them.
GtkWidget* localizedPanelView(GtkWidget* tree, std::shared_ptr<const void> view,
                              const std::shared_ptr<WayfernSettingsPresentationModel>& settings,
                              const boost::asio::any_io_executor& settingsExecutor) {
  auto* owners = new ViewOwners{std::move(view), WayfernLocalizedView::create(settings, settingsExecutor, tree)};
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_hexpand(tree, TRUE);
  gtk_box_append(GTK_BOX(box), tree);
  g_object_set_data_full(G_OBJECT(box), kViewOwnersKey, owners,
                         [](gpointer data) { delete static_cast<ViewOwners*>(data); });
  return box;
}

}  // namespace

MacOSCompanionPresenterViews makeCompanionPanelViews(const CompanionPanelViewModels& models,
                                                     boost::asio::any_io_executor settingsExecutor) {
  auto header = std::make_shared<CompanionHeaderView>(
      CompanionHeaderView::Parts{models.headerModel, models.updates, models.conversationSwitchController});
  GtkWidget* headerView = localizedPanelView(header->widget(), header, models.settingsPresentation, settingsExecutor);

  GtkWidget* contentView = nullptr;
  if (auto web = std::dynamic_pointer_cast<CompanionConversationWebHost>(models.conversation)) {
    auto pages = std::make_shared<CompanionConversationHostView>(std::move(web));
    contentView = localizedPanelView(pages->widget(), pages, models.settingsPresentation, settingsExecutor);
  } else {
    contentView = localizedPanelView(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), nullptr, models.settingsPresentation,
                                     settingsExecutor);
  }
  return {headerView, contentView, nullptr};
}

}  // namespace wayfern
