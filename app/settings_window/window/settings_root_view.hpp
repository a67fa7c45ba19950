#pragma once
// SettingsRootView: the settings window's content, a sidebar of the settings pages beside a detail
// column that shows the selected page under its title, or, with no page selected, a gear and
// "settings.selection.title". The page content is built when its page becomes the selection and ends
// when another page is selected; the personalization and skills pages sit under the agent runtime's
// banner. The sidebar and each page read in one language (settings_page_language.hpp), laid out in its
// direction. The palette follows the theme through the settings style sheet. Main thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/settings_window/window/settings_root_navigation.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

// A page's widget and whatever its widgets call back into; both end with the page.
struct SettingsPageContent {
  GtkWidget* widget = nullptr;
  std::shared_ptr<void> owner;
};

class SettingsRootView {
 public:
  struct Parts {
    // The content of a page, in the page's language; a page without its own view yet gets an empty
    // detail column.
    std::function<SettingsPageContent(SettingsPage, WayfernLanguage)> makePage;
    // The agent runtime's recovery banner, made for each page that shows it, in the page's language;
    // none: no banner.
    std::function<SettingsPageContent(WayfernLanguage)> makeRuntimeBanner;
  };

  SettingsRootView(SettingsRootNavigation::Dependencies navigation, Parts parts, WayfernLanguage language);
  ~SettingsRootView();
  SettingsRootView(const SettingsRootView&) = delete;
  SettingsRootView& operator=(const SettingsRootView&) = delete;

  // The root widget, which the window takes.
  GtkWidget* widget() const { return root_; }
  void setLanguage(WayfernLanguage language);
  // The window became the active one again.
  void sceneBecameActive() { navigation_.sceneBecameActive(); }
  void agentRuntimeLaunchStateChanged(bool ready) { navigation_.launchStateChanged(ready); }

  // For tests: the sidebar row of a page (none when not listed), the detail column, the split.
  GtkWidget* sidebarRow(SettingsPage page) const;
  GtkWidget* detail() const { return detail_; }
  GtkWidget* split() const { return split_; }
  SettingsRootNavigation& navigation() { return navigation_; }

  static constexpr int minimumWidth = 820;
  static constexpr int minimumHeight = 620;
  static constexpr int sidebarMinimumWidth = 240;
  static constexpr int sidebarIdealWidth = 284;
  static constexpr int sidebarMaximumWidth = 400;

 private:
  void rebuildSidebar();
  void rebuildDetail();

  SettingsRootNavigation navigation_;
  Parts parts_;
  WayfernLanguage language_;
  GtkWidget* root_;
  GtkWidget* split_;
  GtkWidget* rows_;
  GtkWidget* detail_;
  std::map<SettingsPage, GtkWidget*> sidebarRows_;
  std::vector<std::shared_ptr<void>> pageOwners_;  // of the page shown
};

}  // namespace wayfern
