#include "app/companion/host_composition/companion_panel_views.hpp"

#include <gtk/gtk.h>

#include <utility>

#include "app/companion/header/companion_header_view.hpp"
#include "app/companion/header/companion_history_presentation_layer.hpp"
#include "app/companion/hosts/companion_conversation_host_view.hpp"
#include "app/companion/hosts/companion_conversation_web_host.hpp"
#include "app/companion/hosts/companion_conversation_web_page.hpp"
#include "app/companion/panels/companion_panel/companion_hosting_widget.hpp"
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

// Holds the history layer at the panel's full size without taking a click itself: the layer beneath
// decides where it takes input (only while its sheet is shown), so the panel keeps every other click.
class PassThroughHolder final : public CompanionHostingWidgetDelegate {
 public:
  // The widget's one reference is floating, for the presenter to take; the widget owns the holder.
  explicit PassThroughHolder(GtkWidget* child) : widget_(makeCompanionHostingWidget("companion-overlay", this)) {
    gtk_widget_set_parent(child, widget_);
    g_object_force_floating(G_OBJECT(widget_));
  }
  ~PassThroughHolder() override { clearCompanionHostingDelegate(widget_); }
  GtkWidget* widget() const { return widget_; }

 private:
  void allocate(int width, int height) override {
    GtkWidget* child = gtk_widget_get_first_child(widget_);
    int minimum = 0, natural = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr, nullptr);
    const GtkAllocation whole{0, 0, width, height};
    gtk_widget_size_allocate(child, &whole, -1);
  }
  void snapshot(GtkWidget* widget, GtkSnapshot* snapshot) override {
    gtk_widget_snapshot_child(widget, gtk_widget_get_first_child(widget), snapshot);
  }
  bool contains(double, double) override { return false; }

  GtkWidget* widget_;
};

struct OverlayOwners {
  std::shared_ptr<CompanionHistoryPresentationLayer> layer;
  std::shared_ptr<WayfernLocalizedView> localized;
  std::unique_ptr<PassThroughHolder> holder;
};

GtkWidget* conversationPages(const CompanionPanelViewModels& models,
                             const boost::asio::any_io_executor& settingsExecutor) {
  if (auto web = std::dynamic_pointer_cast<CompanionConversationWebHost>(models.conversation)) {
    auto pages = std::make_shared<CompanionConversationHostView>(std::move(web));
    return localizedPanelView(pages->widget(), pages, models.settingsPresentation, settingsExecutor);
  }
  return localizedPanelView(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), nullptr, models.settingsPresentation,
                            settingsExecutor);
}

// The header's report button opens an empty report form on the page shown; without web pages it has none.
std::function<void()> reportProblemOfShownPage(const std::shared_ptr<CompanionConversationHosting>& conversation) {
  auto web = std::dynamic_pointer_cast<CompanionConversationWebHost>(conversation);
  if (!web) return nullptr;
  return [host = std::weak_ptr(web)] {
    const auto held = host.lock();
    const auto page = held ? std::dynamic_pointer_cast<CompanionConversationWebPage>(held->currentItem()) : nullptr;
    if (page) (void)page->presentBugReport();
  };
}

}  // namespace

MacOSCompanionPresenterViews makeCompanionPanelViews(const CompanionPanelViewModels& models,
                                                     boost::asio::any_io_executor settingsExecutor) {
  auto header = std::make_shared<CompanionHeaderView>(
      CompanionHeaderView::Parts{models.headerModel, models.updates, models.conversationSwitchController,
                                 reportProblemOfShownPage(models.conversation)});
  GtkWidget* headerView = localizedPanelView(header->widget(), header, models.settingsPresentation, settingsExecutor);
  GtkWidget* contentView =
      companionHistoryProtectedContent(*models.headerModel, conversationPages(models, settingsExecutor));

  auto layer = std::make_shared<CompanionHistoryPresentationLayer>(CompanionHistoryPresentationLayer::Parts{
      {models.headerModel, models.conversationSwitchController,
       [conversation = std::weak_ptr<CompanionConversationHosting>(models.conversation)]() -> std::optional<ThreadID> {
         const auto hosting = conversation.lock();
         return hosting ? hosting->currentThreadID() : std::nullopt;
       }},
      CompanionHistoryPresentationPolicy{690, 43}});
  header->setTooltipHost(layer);
  auto* owners = new OverlayOwners{
      layer, WayfernLocalizedView::create(models.settingsPresentation, settingsExecutor, layer->widget()),
      std::make_unique<PassThroughHolder>(layer->widget())};
  GtkWidget* overlayView = owners->holder->widget();
  g_object_set_data_full(G_OBJECT(overlayView), kViewOwnersKey, owners,
                         [](gpointer data) { delete static_cast<OverlayOwners*>(data); });
  return {headerView, contentView, overlayView};
}

}  // namespace wayfern
