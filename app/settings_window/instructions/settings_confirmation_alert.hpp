#pragma once
// The modal alert that asks before something is thrown away: a title, a message, Cancel and a red
// button that goes ahead, over the window that holds the asking widget. Cancel, Escape and closing
// the alert all cancel. The owner shows it while its model asks and destroys it once the model no
// longer does; the callbacks run at most once per alert. Main thread.
#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace wayfern {

class SettingsConfirmationAlert {
 public:
  struct Texts {
    std::string title;
    std::string message;
    std::string cancel;
    std::string confirm;
  };

  // Presents the alert at once, transient for the window of `anchor` when it has one.
  SettingsConfirmationAlert(GtkWidget* anchor, const Texts& texts, std::function<void()> onCancel,
                            std::function<void()> onConfirm);
  ~SettingsConfirmationAlert();
  SettingsConfirmationAlert(const SettingsConfirmationAlert&) = delete;
  SettingsConfirmationAlert& operator=(const SettingsConfirmationAlert&) = delete;

  GtkWindow* window() const { return window_; }
  GtkWidget* cancelButton() const { return cancel_; }
  GtkWidget* confirmButton() const { return confirm_; }

 private:
  // The first answer wins; the alert is destroyed by its owner afterwards.
  void answer(bool confirmed);

  std::function<void()> onCancel_;
  std::function<void()> onConfirm_;
  bool answered_ = false;
  GtkWindow* window_;
  GtkWidget* cancel_;
  GtkWidget* confirm_;
};

}  // namespace wayfern
