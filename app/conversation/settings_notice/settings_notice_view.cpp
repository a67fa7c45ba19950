#include "app/conversation/settings_notice/settings_notice_view.hpp"

#include <gtk/gtk.h>

#include <boost/asio/dispatch.hpp>

#include "app/shared_ui/style/warning_banner_style.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

SettingsNoticeView::SettingsNoticeView(std::shared_ptr<WayfernSettingsPresentationModel> presentation,
                                       boost::asio::any_io_executor executor) {
  root_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  g_object_ref_sink(root_);
  installWarningBannerStyle();
  gtk_widget_add_css_class(root_, "settings-notice-banner");
  gtk_widget_set_hexpand(root_, TRUE);
  gtk_widget_set_margin_start(root_, 16);
  gtk_widget_set_margin_end(root_, 16);
  gtk_widget_set_margin_top(root_, 12);
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-warning-symbolic");
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  message_ = gtk_label_new("");
  gtk_label_set_wrap(GTK_LABEL(message_), TRUE);
  // Paths have no spaces to break at.
  gtk_label_set_wrap_mode(GTK_LABEL(message_), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_selectable(GTK_LABEL(message_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(message_), 0);
  gtk_widget_set_hexpand(message_, TRUE);
  gtk_box_append(GTK_BOX(root_), icon);
  gtk_box_append(GTK_BOX(root_), message_);
  show(std::nullopt);

  auto deliver = [alive = std::weak_ptr<bool>(alive_), this](std::optional<SettingsNoticeBanner> banner) {
    platform::runOnMainContext([alive, this, banner = std::move(banner)] {
      if (alive.lock()) show(banner);
    });
  };
  boost::asio::dispatch(executor, [presentation = std::move(presentation), deliver = std::move(deliver)] {
    followSettingsNotice(presentation, deliver);
  });
}

SettingsNoticeView::~SettingsNoticeView() {
  alive_.reset();
  g_object_unref(root_);
}

void SettingsNoticeView::show(std::optional<SettingsNoticeBanner> banner) {
  banner_ = std::move(banner);
  gtk_widget_set_visible(root_, banner_.has_value());
  gtk_label_set_text(GTK_LABEL(message_), banner_ ? banner_->message.c_str() : "");
}

}  // namespace wayfern
