#pragma once
// SettingsAgentExtensionsView: the skills and MCP servers page. A scrolling column of, in order: the
// page failure card (a failed full refresh while the runtime is ready, with a refresh button), the
// operation failure card, the browser integration and office tools sections, the skills card (a
// disclosure group, collapsed at first, over the skills: a failure row with its refresh button, then the
// rows, the loading indicator or the empty label), the MCP configuration section and the plugin
// management section. The sections come from their owners; a section not given shows nothing. The view
// draws the page's `content()` on each change and starts the page's first load each time it is mapped,
// cancelled when it goes. A skill's toggle keeps no value of its own: it shows the handle's. Main thread.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/skills/settings_agent_extensions_page.hpp"
#include "app/settings_window/window/settings_root_view.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsAgentExtensionsView {
 public:
  // The sections other owners build over the same handle, each made once with the page.
  struct Parts {
    std::function<SettingsPageContent()> makeBrowserIntegrationSection = {};
    std::function<SettingsPageContent()> makeOfficeToolsSection = {};
    std::function<SettingsPageContent()> makeMcpConfigurationSection = {};
    std::function<SettingsPageContent()> makePluginManagementSection = {};
  };

  SettingsAgentExtensionsView(std::shared_ptr<SettingsAgentExtensionsPage> page, Parts parts, WayfernLanguage language);
  ~SettingsAgentExtensionsView();
  SettingsAgentExtensionsView(const SettingsAgentExtensionsView&) = delete;
  SettingsAgentExtensionsView& operator=(const SettingsAgentExtensionsView&) = delete;

  // The page's scroll view, owned by whatever it is put into.
  GtkWidget* widget() const { return scroll_.widget(); }
  const std::shared_ptr<SettingsAgentExtensionsPage>& page() const { return page_; }

  // For tests: the parts as drawn now (the two failure cards always, hidden when not shown; the others
  // none when not shown).
  GtkWidget* pageFailureCard() const { return widgets_.pageFailureCard; }
  GtkWidget* pageRefreshButton() const { return widgets_.pageRefreshButton; }
  GtkWidget* operationFailureCard() const { return widgets_.operationFailureCard; }
  GtkWidget* skillsCard() const { return widgets_.skillsCard; }
  GtkWidget* skillsGroup() const { return widgets_.skillsGroup; }
  GtkWidget* skillsFailureRow() const { return widgets_.skillsFailureRow; }
  GtkWidget* skillsRefreshButton() const { return widgets_.skillsRefreshButton; }
  GtkWidget* loadingIndicator() const { return widgets_.loadingIndicator; }
  GtkWidget* emptyLabel() const { return widgets_.emptyLabel; }
  // The row of the skill at `path`, its toggle and its progress indicator.
  GtkWidget* skillRow(const std::string& path) const;
  GtkWidget* skillToggle(const std::string& path) const;
  GtkWidget* skillProgress(const std::string& path) const;

 private:
  struct DrawnSkill {
    GtkWidget* row = nullptr;
    GtkWidget* toggle = nullptr;
    GtkWidget* progress = nullptr;  // while the change runs
  };

  void appendSection(const std::function<SettingsPageContent()>& make);
  void render();
  void drawSkills(const SettingsSkillsContent& skills);
  GtkWidget* makeSkillRow(const SettingsSkillRow& row);
  // Puts every toggle back to the state the handle holds, once the current event is handled.
  void scheduleToggleSync();
  void syncToggles();
  void startShown();

  const std::shared_ptr<SettingsAgentExtensionsPage> page_;
  const WayfernLanguage language_;
  SettingsDetailScrollView scroll_;
  std::vector<std::shared_ptr<void>> sectionOwners_;
  std::uint64_t observation_ = 0;
  std::shared_ptr<void> shownTask_;
  unsigned toggleSyncSource_ = 0;
  bool syncingToggles_ = false;
  bool widgetsDestroyed_ = false;
  std::optional<SettingsSkillsContent> drawnSkills_;

  // A record: the widgets the view builds once and updates in place.
  struct Widgets {
    GtkWidget* pageFailureCard = nullptr;
    GtkWidget* pageRefreshButton = nullptr;
    GtkWidget* operationFailureCard = nullptr;
    GtkWidget* skillsCard = nullptr;
    GtkWidget* skillsGroup = nullptr;
    GtkWidget* skillsContent = nullptr;
    GtkWidget* skillsFailureRow = nullptr;
    GtkWidget* skillsRefreshButton = nullptr;
    GtkWidget* loadingIndicator = nullptr;
    GtkWidget* emptyLabel = nullptr;
  };
  Widgets widgets_;
  std::map<std::string, DrawnSkill> drawnRows_;
};

}  // namespace wayfern
