#pragma once
// SettingsOfficeToolsSection: the office tools card of the skills page. A header (title with its symbol,
// the version), the description, then what the office tools handle's phase calls for: the download bar,
// a stage's indicator, the failure block with its selectable diagnostic or the cancelled note; and one
// action: Cancel while the installer prepares, Install once a failed or cancelled run has ended, the
// installed label. It holds no state: each change of the phase redraws it from the handle, once the
// current event is handled (the handle ends its run right after setting the final phase). It never
// starts a run unless Install is pressed. Main thread.
#include <cstdint>
#include <memory>
#include <optional>

#include "app/settings_window/office_tools/settings_office_tools_content.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class AgentExtensionSettingsHandle;
class OfficeToolsInstallationHandle;

class SettingsOfficeToolsSection {
 public:
  // `extensions` is shared and never changed; its office tools handle is the one the section shows.
  SettingsOfficeToolsSection(std::shared_ptr<AgentExtensionSettingsHandle> extensions, WayfernLanguage language);
  ~SettingsOfficeToolsSection();
  SettingsOfficeToolsSection(const SettingsOfficeToolsSection&) = delete;
  SettingsOfficeToolsSection& operator=(const SettingsOfficeToolsSection&) = delete;

  // The card, put into a page by the caller.
  GtkWidget* widget() const { return card_; }

  // Cancels the run only while it prepares; the handle then reports the cancellation.
  void cancel();
  // Starts a run from the settings page; the handle ignores it while one is under way.
  void install();

  // For tests: what is drawn now (null when not shown).
  const std::optional<SettingsOfficeToolsContent>& drawn() const { return drawn_; }
  GtkWidget* statusArea() const { return statusArea_; }
  GtkWidget* progressBar() const { return progressBar_; }
  GtkWidget* progressValue() const { return progressValue_; }
  GtkWidget* failureDetail() const { return failureDetail_; }
  GtkWidget* actionButton() const { return actionButton_; }
  GtkWidget* installedLabel() const { return installedLabel_; }

 private:
  std::shared_ptr<OfficeToolsInstallationHandle> officeTools() const;
  void scheduleRender();
  void render();
  void drawStatus(const SettingsOfficeToolsStatus& status);
  void drawAction(SettingsOfficeToolsAction action);

  const std::shared_ptr<AgentExtensionSettingsHandle> extensions_;
  const WayfernLanguage language_;
  std::weak_ptr<OfficeToolsInstallationHandle> observed_;
  std::uint64_t observation_ = 0;
  unsigned renderSource_ = 0;
  std::optional<SettingsOfficeToolsContent> drawn_;

  GtkWidget* card_ = nullptr;  // held by the section too, so a redraw never meets a finalized widget
  GtkWidget* statusArea_ = nullptr;
  GtkWidget* actionArea_ = nullptr;
  GtkWidget* progressBar_ = nullptr;
  GtkWidget* progressValue_ = nullptr;
  GtkWidget* failureDetail_ = nullptr;
  GtkWidget* actionButton_ = nullptr;
  GtkWidget* installedLabel_ = nullptr;
};

}  // namespace wayfern
