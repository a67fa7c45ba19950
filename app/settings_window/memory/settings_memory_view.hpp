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
  GtkWidget* helpLink() const { return widgets_.help; }
  GtkWidget* loadingCard() const { return widgets_.loadingCard; }
  GtkWidget* loadFailureCard() const { return widgets_.loadFailureCard; }
  GtkWidget* loadFailureRefresh() const { return widgets_.loadFailureRefresh; }
  GtkWidget* settingsCard() const { return widgets_.settingsCard; }
  GtkWidget* memoriesSwitch() const { return memoriesRow_.control; }
  GtkWidget* externalContextSwitch() const { return externalContextRow_.control; }
  GtkWidget* resetButton() const { return resetRow_.control; }
  GtkWidget* progressOf(AgentMemorySettingsOperation operation) const;
  GtkWidget* updateFailureCard() const { return widgets_.updateFailureCard; }
  GtkWidget* updateFailureMessage() const { return widgets_.updateFailureMessage; }
  GtkWidget* updateFailureRefresh() const { return widgets_.updateFailureRefresh; }
  GtkWidget* resetFailureCard() const { return widgets_.resetFailureCard; }
  GtkWidget* resetFailureMessage() const { return widgets_.resetFailureMessage; }
  GtkWidget* resetSucceededCard() const { return widgets_.resetSucceededCard; }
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
  // A record: the widgets the view builds once and updates in place.
  struct Widgets {
    GtkWidget* help = nullptr;
    GtkWidget* section = nullptr;
    GtkWidget* loadingCard = nullptr;
    GtkWidget* loadFailureCard = nullptr;
    GtkWidget* loadFailureRefresh = nullptr;
    GtkWidget* settingsCard = nullptr;
    GtkWidget* updateFailureCard = nullptr;
    GtkWidget* updateFailureMessage = nullptr;
    GtkWidget* updateFailureRefresh = nullptr;
    GtkWidget* resetResult = nullptr;
    GtkWidget* resetFailureCard = nullptr;
    GtkWidget* resetFailureMessage = nullptr;
    GtkWidget* resetSucceededCard = nullptr;
  };
  Widgets widgets_;
  Row memoriesRow_;
  Row externalContextRow_;
  Row resetRow_;
  std::unique_ptr<SettingsConfirmationAlert> resetConfirmation_;
  std::optional<foundation::OwnedTask<void>> shown_;
  GtkWidget* watchedWindow_ = nullptr;  // the window whose activity is followed while the view is mapped; cleared if it goes
  bool windowWasInactive_ = false;
  bool rendering_ = false;
  std::uint64_t observation_ = 0;
};

}  // namespace wayfern
