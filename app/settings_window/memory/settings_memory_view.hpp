#pragma once
// SettingsMemoryView: the personalization page as widgets, one scrolling column of the personal
// instructions section, the memory header with its help link, the memory section (the loading card,
// the load-failure card, or the settings card with its two switches and the reset row, the
// update-failure card under it) and the reset's result card, with the reset confirmation. It draws the
// page's `content()` on every change and calls its actions. A switch always shows the snapshot's
// value: flipping it asks for the change, and it moves once the settings hold it.
//
// Once first shown it runs the page's shown task, cancelled when the view goes; each time its window
// becomes active again (not on its first activation) it tells the page. Main thread.
#include <cstdint>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/instructions/settings_confirmation_alert.hpp"
#include "app/settings_window/instructions/settings_instructions_view.hpp"
#include "app/settings_window/memory/settings_memory_page.hpp"
#include "app/settings_window/style/settings_texts.hpp"
#include "foundation/concurrency/owned_task.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsMemoryView {
 public:
  // `mainExecutor`: the page's, where its shown task runs.
  SettingsMemoryView(std::shared_ptr<SettingsMemoryPage> page, boost::asio::any_io_executor mainExecutor,
                     WayfernLanguage language);
  ~SettingsMemoryView();
  SettingsMemoryView(const SettingsMemoryView&) = delete;
  SettingsMemoryView& operator=(const SettingsMemoryView&) = delete;

  // The page's scroll view, which the view holds a reference to.
  GtkWidget* widget() const { return scroll_.widget(); }

  // For tests: the parts as a person finds them.
  const SettingsInstructionsView& instructions() const { return *instructions_; }
  GtkWidget* helpLink() const { return help_; }
  GtkWidget* loadingCard() const { return loadingCard_; }
  GtkWidget* loadFailureCard() const { return loadFailureCard_; }
  GtkWidget* loadFailureRefresh() const { return loadFailureRefresh_; }
  GtkWidget* settingsCard() const { return settingsCard_; }
  GtkWidget* memoriesSwitch() const { return memoriesRow_.control; }
  GtkWidget* externalContextSwitch() const { return externalContextRow_.control; }
  GtkWidget* resetButton() const { return resetRow_.control; }
  GtkWidget* progressOf(AgentMemorySettingsOperation operation) const;
  GtkWidget* updateFailureCard() const { return updateFailureCard_; }
  GtkWidget* updateFailureMessage() const { return updateFailureMessage_; }
  GtkWidget* updateFailureRefresh() const { return updateFailureRefresh_; }
  GtkWidget* resetFailureCard() const { return resetFailureCard_; }
  GtkWidget* resetFailureMessage() const { return resetFailureMessage_; }
  GtkWidget* resetSucceededCard() const { return resetSucceededCard_; }
  const SettingsConfirmationAlert* resetConfirmation() const { return resetConfirmation_.get(); }

 private:
  struct Row {
    GtkWidget* row = nullptr;
    GtkWidget* progress = nullptr;
    GtkWidget* control = nullptr;
  };

  Row makeRow(const SettingsText& title, const SettingsText& detail, GtkWidget* control);
  GtkWidget* makeSwitch(const SettingsText& title);
  void switchFlipped(GtkWidget* control);
  void render();
  void mapped();
  void unmapped();
  void windowActivityChanged();

  const std::shared_ptr<SettingsMemoryPage> page_;
  const boost::asio::any_io_executor mainExecutor_;
  const WayfernLanguage language_;
  SettingsDetailScrollView scroll_;
  std::unique_ptr<SettingsInstructionsView> instructions_;
  GtkWidget* help_ = nullptr;
  GtkWidget* section_ = nullptr;
  GtkWidget* loadingCard_ = nullptr;
  GtkWidget* loadFailureCard_ = nullptr;
  GtkWidget* loadFailureRefresh_ = nullptr;
  GtkWidget* settingsCard_ = nullptr;
  Row memoriesRow_;
  Row externalContextRow_;
  Row resetRow_;
  GtkWidget* updateFailureCard_ = nullptr;
  GtkWidget* updateFailureMessage_ = nullptr;
  GtkWidget* updateFailureRefresh_ = nullptr;
  GtkWidget* resetResult_ = nullptr;
  GtkWidget* resetFailureCard_ = nullptr;
  GtkWidget* resetFailureMessage_ = nullptr;
  GtkWidget* resetSucceededCard_ = nullptr;
  std::unique_ptr<SettingsConfirmationAlert> resetConfirmation_;
  std::optional<foundation::OwnedTask<void>> shown_;
  GtkWidget* watchedWindow_ = nullptr;  // the window whose activity is followed while the view is mapped; cleared if it goes
  bool windowWasInactive_ = false;
  bool rendering_ = false;
  std::uint64_t observation_ = 0;
};

}  // namespace wayfern
