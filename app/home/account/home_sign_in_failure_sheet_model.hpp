#pragma once
// What the sign-in failure sheet shows and does, apart from its widgets: the diagnosis in its display
// form (the category's title, what to do about a keychain that could not be used, a blank line, the
// diagnostic text), the disclosure's state, and the copy
// of that text to the clipboard with what came of it. A presentation starts collapsed and idle; the copy
// state never returns to idle while the sheet is shown. Main thread only.
#include <memory>
#include <string>

#include "app/home/account/home_account_sign_in_failure.hpp"
#include "app/home_settings/clipboard/settings_clipboard_writing.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class HomeSignInFailureSheetModel {
 public:
  enum class CopyState { idle, copied, failed };

  HomeSignInFailureSheetModel(HomeAccountSignInFailure failure, std::shared_ptr<SettingsClipboardWriting> clipboardWriter,
                              WayfernLanguage language);

  const HomeAccountSignInFailure& failure() const { return failure_; }
  // The localized category title (and advice), two line feeds, then the diagnostic text: shown and copied
  // alike.
  const std::string& displayText() const { return displayText_; }
  CopyState copyState() const { return copyState_; }
  bool diagnosticsExpanded() const { return diagnosticsExpanded_; }
  void setDiagnosticsExpanded(bool expanded) { diagnosticsExpanded_ = expanded; }
  // "settings.value.copied" after a successful copy, else "home.signIn.copyDiagnostics".
  std::string_view copyButtonTitleKey() const;

  // The copy button's action.
  void copyDiagnostics();

 private:
  HomeAccountSignInFailure failure_;
  std::shared_ptr<SettingsClipboardWriting> clipboardWriter_;
  std::string displayText_;
  CopyState copyState_ = CopyState::idle;
  bool diagnosticsExpanded_ = false;
};

// The display form of a failure's diagnosis in the language.
std::string homeSignInFailureDisplayText(const HomeAccountSignInFailure& failure, WayfernLanguage language);

}  // namespace wayfern
