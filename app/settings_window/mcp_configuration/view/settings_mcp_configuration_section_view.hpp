#pragma once
// SettingsMcpConfigurationSectionView: the MCP card of the skills and MCP page. It draws the section's
// `content()`: the header with Restart and Add, the failure rows with their refresh buttons, the
// configured servers (inside the runtime's rows of the same name, or as disclosures with a status text),
// the servers only the runtime reports and the empty or loading state; and it presents the editor sheet
// while the section has a draft, the resource viewer a row asks for, and the delete confirmation while a
// deletion awaits it. Every click calls the section's or the handle's action. Changes of the section, its
// model or the handle are drawn once per turn of the main loop, ahead of the frame: only the rows whose
// server changed are built again, and each row keeps its expansion across that. While the view exists it
// owns the section and its `shown()` task.
// Main thread (the GTK main context, which `mainExecutor` runs on).
#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/settings_window/mcp_configuration/settings_mcp_configuration_section.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_server_row_presentation.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "foundation/concurrency/owned_task.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsMcpDeletionDialog;

// What the section presents of other views; each returned handle keeps its sheet open while held.
struct SettingsMcpSectionPresenters {
  // The editor sheet of the section's current draft.
  std::function<std::shared_ptr<void>(GtkWidget* anchor, std::shared_ptr<SettingsMcpConfigurationSection> section)>
      presentEditor;
  // The viewer of one resource of a server.
  std::function<std::shared_ptr<void>(GtkWidget* anchor, AgentMcpServer server, AgentMcpResource resource)>
      presentResource;
  // Opens a server's website, already checked as an http(s) address; none: the desktop's default handler.
  std::function<void(const std::string& url)> openURL;
};

class SettingsMcpConfigurationSectionView {
 public:
  SettingsMcpConfigurationSectionView(std::shared_ptr<AgentExtensionSettingsHandle> handle,
                                      boost::asio::any_io_executor mainExecutor, WayfernLanguage language,
                                      SettingsMcpSectionPresenters presenters);
  ~SettingsMcpConfigurationSectionView();
  SettingsMcpConfigurationSectionView(const SettingsMcpConfigurationSectionView&) = delete;
  SettingsMcpConfigurationSectionView& operator=(const SettingsMcpConfigurationSectionView&) = delete;

  // The card; the view keeps a reference of its own until it goes.
  GtkWidget* widget() const { return widgets_.card; }
  const std::shared_ptr<SettingsMcpConfigurationSection>& section() const { return section_; }
  // The open delete confirmation's dialog, if any.
  GtkWidget* deletionDialog() const;
  // A change of the section, its model or the handle is not drawn yet (its update waits for the main loop).
  bool hasUndrawnChange() const { return pendingUpdate_ != 0; }

 private:
  // What the list is drawn from; it is built again only when this changes.
  struct ListSources {
    SettingsMcpConfigurationSectionContent content;
    SettingsMcpServerRowSources rows;
    friend bool operator==(const ListSources&, const ListSources&) = default;
  };

  void scheduleUpdate();
  void update();
  void updateEditor();
  void updateDeletion();
  // What one row or disclosure is drawn from; it is built again only when this changes.
  struct RowInputs {
    std::optional<SettingsMcpConfiguredServerEntry> configured;  // else a server only the runtime reports
    std::optional<AgentMcpServer> runtimeOnly;
    SettingsMcpServerRowSources sources;  // of this server's name only
    friend bool operator==(const RowInputs&, const RowInputs&) = default;
  };
  struct DrawnRow {
    RowInputs inputs;
    GtkWidget* widget = nullptr;  // in the list
  };

  // Keeps the rows whose inputs stayed, builds the others, and puts everything in order.
  void updateList(const ListSources& sources);
  GtkWidget* rowWidget(const RowInputs& inputs);
  GtkWidget* failureRow(const SettingsMcpFailureRow& row, void (SettingsMcpConfigurationSection::*refresh)());
  GtkWidget* configurationBlock(const SettingsMcpConfigurationBlock& block);
  GtkWidget* serverRow(const AgentMcpServer& server, bool isEnabled, GtkWidget* configurationContent,
                       const SettingsMcpServerRowSources& sources);
  GtkWidget* configuredDisclosure(const SettingsMcpConfiguredServerEntry& entry);
  // Keeps the row's expansion for the next build of the list.
  std::function<void(bool)> rememberExpansion(std::string serverName) const;
  // Called back by widgets that may outlive the view: `work` runs only while the view exists.
  std::function<void()> whileAlive(std::function<void(SettingsMcpConfigurationSectionView&)> work) const;

  const std::shared_ptr<AgentExtensionSettingsHandle> handle_;
  const boost::asio::any_io_executor mainExecutor_;
  const WayfernLanguage language_;
  const SettingsMcpSectionPresenters presenters_;
  const std::shared_ptr<SettingsMcpConfigurationSection> section_;
  const std::shared_ptr<SettingsMcpConfigurationSectionView*> self_;
  // A record: the widgets the view builds once and updates in place.
  struct Widgets {
    GtkWidget* card = nullptr;
    GtkWidget* restart = nullptr;
    GtkWidget* add = nullptr;
    GtkWidget* list = nullptr;
  };
  Widgets widgets_;
  // A record: what the list shows now, so that a row whose inputs stayed keeps its widget.
  struct DrawnList {
    std::optional<ListSources> sources;
    std::map<std::string, DrawnRow> rows;  // by server name
    std::vector<GtkWidget*> notices;       // the failure rows and the empty or loading row
    std::set<std::string> expandedRows;
  };
  DrawnList drawnList_;
  // A record: the editor, resource viewer and deletion dialog the section has open, and what they work on.
  struct OpenDialogs {
    std::optional<foundation::Uuid> editorDraft;
    std::shared_ptr<void> editor;
    std::shared_ptr<void> resourceViewer;
    std::optional<AgentMcpConfiguredServer> confirmedServer;
    std::unique_ptr<SettingsMcpDeletionDialog> deletionDialog;
  };
  OpenDialogs dialogs_;
  unsigned pendingUpdate_ = 0;
  std::uint64_t observation_ = 0;
  std::optional<foundation::OwnedTask<void>> shownTask_;
};

}  // namespace wayfern
