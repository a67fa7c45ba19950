#pragma once
// HomeSignInFailureSheet: the sheet shown over the home window after a sign-in from its account controls
// failed. Two lines say that the sign-in failed; a disclosure holds the full diagnosis in a scroll area
// 140 high; the buttons copy the diagnosis, report the problem and close (OK, the default: Return
// activates it). Escape and the window's own close call `dismiss`; the report button calls only
// `feedback`. A failed copy shows a red line until a copy succeeds. It is a modal window of its own,
// transient for the window it belongs to, and goes away with this object. Main thread only.
#include <functional>

#include "app/home/account/home_sign_in_failure_sheet_model.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace wayfern {

class HomeSignInFailureSheet {
 public:
  struct Actions {
    std::function<void()> feedback;
    std::function<void()> dismiss;
  };

  HomeSignInFailureSheet(GtkWindow* parent, HomeSignInFailureSheetModel model, Actions actions, WayfernLanguage language);
  ~HomeSignInFailureSheet();
  HomeSignInFailureSheet(const HomeSignInFailureSheet&) = delete;
  HomeSignInFailureSheet& operator=(const HomeSignInFailureSheet&) = delete;

  GtkWindow* window() const { return window_; }
  const HomeSignInFailureSheetModel& model() const { return model_; }

  // The controls, for the tests that drive them.
  GtkWidget* expander() const { return expander_; }
  GtkWidget* copyButton() const { return copyButton_; }
  GtkWidget* reportButton() const { return reportButton_; }
  GtkWidget* okButton() const { return okButton_; }
  GtkWidget* copyFailedLabel() const { return copyFailedLabel_; }

  // The copy button's action.
  void copyDiagnostics();

 private:
  void showCopyState();

  HomeSignInFailureSheetModel model_;
  Actions actions_;
  WayfernLanguage language_;
  GtkWindow* window_ = nullptr;
  GtkWidget* expander_ = nullptr;
  GtkWidget* copyButton_ = nullptr;
  GtkWidget* reportButton_ = nullptr;
  GtkWidget* okButton_ = nullptr;
  GtkWidget* copyFailedLabel_ = nullptr;
};

}  // namespace wayfern
