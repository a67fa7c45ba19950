#pragma once
// SettingsPluginManagementSectionView: the plugins section of the skills and MCP page on GTK 4, a column
// of up to five cards drawn from the section: the installed plugins; the available plugins with their
// search field, category menu and refresh button; the marketplaces with the add button; the marketplaces
// that failed to load; and the failure card. It presents the plugin detail sheet while the section has a
// plugin selected (loading its detail as it opens), the marketplace editor sheet while it has a draft and
// the removal confirmation while a removal awaits it. Changes are drawn once per turn of the main loop;
// only rows whose presentation changed are built again, a few dozen per frame, so a long list shows its
// first rows at once and the rest over the next frames; a search hides and shows the rows built, and the
// two plugin lists draw only the rows near the visible part of the page. While mapped it runs the
// section's `shown()`. Main thread.
#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/settings_window/plugins/settings_plugin_management_section.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "foundation/concurrency/owned_task.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

template <class Presentation>
class SettingsKeyedRows;
template <class Value>
class SettingsSelectionMenu;
class SettingsPluginMarketplaceEditorSheet;
class SettingsMarketplaceRemovalDialog;

// What the section shows of views other owners build.
struct SettingsPluginSectionPresenters {
  // The detail sheet of `plugin` over the anchor's window; it calls `dismiss` when it closes in any way
  // and stays open while the returned handle is held. None: a plugin's details are not shown.
  std::function<std::shared_ptr<void>(GtkWidget* anchor, const AgentPluginSummary& plugin,
                                      std::shared_ptr<SettingsPluginManagementModel> model,
                                      std::function<void()> dismiss)>
      presentDetail;
  // The plugin's icon tile of `size` points. None: the plugin symbol.
  std::function<GtkWidget*(const AgentPluginSummary& plugin, int size)> makeIcon;
};

class SettingsPluginManagementSectionView {
 public:
  SettingsPluginManagementSectionView(std::shared_ptr<SettingsPluginManagementSection> section,
                                      boost::asio::any_io_executor mainExecutor, WayfernLanguage language,
                                      SettingsPluginSectionPresenters presenters);
  ~SettingsPluginManagementSectionView();
  SettingsPluginManagementSectionView(const SettingsPluginManagementSectionView&) = delete;
  SettingsPluginManagementSectionView& operator=(const SettingsPluginManagementSectionView&) = delete;

  // The column of cards; the view keeps a reference of its own until it goes.
  GtkWidget* widget() const { return column_; }
  const std::shared_ptr<SettingsPluginManagementSection>& section() const { return section_; }
  // Draws a change at once rather than at the next turn of the main loop.
  void update();
  // Rows are still to be built after the next frame.
  bool rowsPending() const;

  // For tests: the parts as drawn now.
  struct Parts {
    GtkWidget* installedCard = nullptr;
    GtkWidget* installedLoading = nullptr;
    GtkWidget* installedEmpty = nullptr;
    GtkWidget* availableCard = nullptr;
    GtkWidget* availableRefresh = nullptr;
    GtkWidget* availableBody = nullptr;  // filter row, list and notice: only with a catalog
    GtkWidget* search = nullptr;
    GtkWidget* availableEmpty = nullptr;
    GtkWidget* partialFailure = nullptr;
    GtkWidget* marketplacesCard = nullptr;
    GtkWidget* add = nullptr;
    GtkWidget* marketplacesBody = nullptr;
    GtkWidget* marketplacesEmpty = nullptr;
    GtkWidget* loadErrorsCard = nullptr;
    GtkWidget* failureCard = nullptr;
  };
  const Parts& parts() const { return parts_; }
  const SettingsSelectionMenu<std::string>* categoryMenu() const;
  GtkWidget* installedRow(const std::string& pluginKey) const;
  GtkWidget* availableRow(const std::string& pluginKey) const;
  GtkWidget* marketplaceRow(const std::string& name) const;
  const SettingsPluginMarketplaceEditorSheet* editorSheet() const;
  GtkWidget* removalDialog() const;

 private:
  struct PluginRowInputs;
  struct MarketplaceRowInputs;
  struct CategoryMenuInputs;
  struct State;

  void buildCards();
  void scheduleUpdate();
  void scheduleDrawing(int priority);
  void updateInstalled(const SettingsPluginManagementContent& content);
  void updateAvailable(const SettingsPluginManagementContent& content);
  void updateCategoryMenu(const SettingsPluginManagementContent::AvailableList& list);
  void updateMarketplaces(const SettingsPluginManagementContent& content);
  void updateLoadErrors(const SettingsPluginManagementContent& content);
  void updateDetail();
  void updateEditor();
  void updateRemoval();
  std::vector<std::pair<std::string, PluginRowInputs>> pluginRows(const std::vector<AgentPluginSummary>& plugins) const;
  GtkWidget* pluginRow(const PluginRowInputs& inputs);
  // Called back by widgets that may outlive the view: `work` runs only while the view exists.
  std::function<void()> whileAlive(std::function<void(SettingsPluginManagementSectionView&)> work) const;

  const std::shared_ptr<SettingsPluginManagementSection> section_;
  const boost::asio::any_io_executor mainExecutor_;
  const WayfernLanguage language_;
  const SettingsPluginSectionPresenters presenters_;
  const std::shared_ptr<SettingsPluginManagementSectionView*> self_;
  GtkWidget* column_ = nullptr;
  Parts parts_;
  std::unique_ptr<State> state_;
};

}  // namespace wayfern
