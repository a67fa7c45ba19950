#pragma once
// The banner that tells the person their settings cannot be used: what is wrong, where and what to do,
// in a wrapping, selectable message (so the path can be copied). It follows the settings presentation
// for as long as it exists and takes no room while there is nothing to tell. Main context only.
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/conversation/settings_notice/settings_notice_banner.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsNoticeView {
 public:
  // `executor` is the one the presentation runs on.
  SettingsNoticeView(std::shared_ptr<WayfernSettingsPresentationModel> presentation,
                     boost::asio::any_io_executor executor);
  ~SettingsNoticeView();
  SettingsNoticeView(const SettingsNoticeView&) = delete;
  SettingsNoticeView& operator=(const SettingsNoticeView&) = delete;

  GtkWidget* widget() const { return root_; }
  // The banner shown now; nothing while hidden.
  const std::optional<SettingsNoticeBanner>& banner() const { return banner_; }
  GtkWidget* messageLabel() const { return message_; }

 private:
  void show(std::optional<SettingsNoticeBanner> banner);

  std::optional<SettingsNoticeBanner> banner_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  GtkWidget* root_ = nullptr;
  GtkWidget* message_ = nullptr;
};

}  // namespace wayfern
