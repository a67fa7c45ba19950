#pragma once
// SettingsShareAppView: the about card's invitation to recommend the application. Copy puts the share
// text (the localized message, one line feed, the product page's address) on the clipboard and then
// shows a checkmark and "Copied", or, when the clipboard refuses it, the red "settings.shareApp.copyFailed"
// line; the two never show together, and nothing times them out. Share hands the same text to the
// desktop's way of sharing a text; where the desktop has none, Share is disabled and says why in its
// tooltip. Sharing changes neither copy state. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/home_settings/clipboard/settings_clipboard_writing.hpp"
#include "app/shared_values/wayfern_language.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

// The maker's product page; its path keeps "zh-CN" whatever the interface language.
inline constexpr std::string_view kSettingsProductPageURL = "https://corvane-talvo.invalid/zh-CN/lab/corvane-talvo";

// "settings.shareApp.message" in `language`, a line feed and the product page's address.
std::string settingsShareText(WayfernLanguage language);

class SettingsShareAppView {
 public:
  struct Actions {
    std::shared_ptr<SettingsClipboardWriting> clipboardWriter;  // required
    // Shares a text through the desktop; none: this desktop offers no way to share one.
    std::function<void(const std::string&)> share;
  };

  SettingsShareAppView(WayfernLanguage language, Actions actions);
  SettingsShareAppView(const SettingsShareAppView&) = delete;
  SettingsShareAppView& operator=(const SettingsShareAppView&) = delete;

  GtkWidget* widget() const { return root_; }
  GtkWidget* copyButton() const { return copyButton_; }
  GtkWidget* shareButton() const { return shareButton_; }
  GtkWidget* failureLine() const { return failureLine_; }
  bool copied() const { return copied_; }
  bool copyFailed() const { return copyFailed_; }

 private:
  void copy();
  void showCopyState();

  const WayfernLanguage language_;
  const Actions actions_;
  GtkWidget* root_;
  GtkWidget* copyButton_;
  GtkWidget* copyIcon_;
  GtkWidget* copyTitle_;
  GtkWidget* shareButton_;
  GtkWidget* failureLine_;
  bool copied_ = false;
  bool copyFailed_ = false;
};

}  // namespace wayfern
