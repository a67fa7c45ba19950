#pragma once
// SettingsMcpResourceView: the sheet's content for one MCP resource, drawn from its viewer: the title
// and URI with Close, the warning that the contents come from outside, then a spinner while the read
// runs, the failure label with Refresh, or the contents with their total size. The contents are an
// outside server's data: text items show as plain text (never markup), blob items only by their
// decoded size, whatever their MIME type says; entries are built as they scroll into view. Main thread.
#include <cstdint>
#include <memory>

#include "app/settings_window/mcp_resources/settings_mcp_resource_viewer.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsMcpResourceView {
 public:
  SettingsMcpResourceView(std::shared_ptr<SettingsMcpResourceViewer> viewer, WayfernLanguage language);
  ~SettingsMcpResourceView();
  SettingsMcpResourceView(const SettingsMcpResourceView&) = delete;
  SettingsMcpResourceView& operator=(const SettingsMcpResourceView&) = delete;

  GtkWidget* widget() const { return root_; }
  const std::shared_ptr<SettingsMcpResourceViewer>& viewer() const { return viewer_; }

  // For tests: the Close button, the phase's area, its refresh button (failed only), the column of
  // entries built so far and the size caption (ready only).
  GtkWidget* closeButton() const { return close_; }
  GtkWidget* phaseArea() const { return phaseArea_; }
  GtkWidget* refreshButton() const { return refresh_; }
  GtkWidget* contentList() const { return list_; }
  GtkWidget* sizeCaption() const { return sizeCaption_; }

  static constexpr int inset = 20;
  static constexpr int spacing = 12;
  static constexpr int minimumWidth = 560;
  static constexpr int minimumHeight = 380;

 private:
  void showPhase();
  GtkWidget* makeReady();
  // Builds entries, one a frame, while less than a page of them lies below the visible ones.
  void scheduleEntries();
  // False once no more are needed for now.
  bool buildNextEntry();

  const std::shared_ptr<SettingsMcpResourceViewer> viewer_;
  const WayfernLanguage language_;
  GtkWidget* root_;
  GtkWidget* close_ = nullptr;
  GtkWidget* phaseArea_ = nullptr;
  GtkWidget* refresh_ = nullptr;
  GtkWidget* list_ = nullptr;
  GtkWidget* scroll_ = nullptr;
  GtkWidget* sizeCaption_ = nullptr;
  std::size_t builtEntries_ = 0;
  unsigned buildTick_ = 0;
  std::uint64_t observation_ = 0;
};

}  // namespace wayfern
