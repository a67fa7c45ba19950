#include "app/home/toolbar/home_account_avatar.hpp"

#include <gtk/gtk.h>

#include <boost/url/parse.hpp>

#include "platform/main_loop/glib_main_context_executor.hpp"
#include "platform/http/http_exchange.hpp"

namespace wayfern {

namespace {

constexpr auto kPictureFetchTimeout = std::chrono::seconds(20);

GtkWidget* placeholderSymbol() {
  GtkWidget* image = gtk_image_new_from_icon_name("avatar-default-symbolic");
  gtk_image_set_pixel_size(GTK_IMAGE(image), HomeAccountAvatar::kSize);
  return image;
}

// Only an "https" address with a host is fetched.
bool isFetchable(const std::string& url) {
  const auto parsed = boost::urls::parse_absolute_uri(url);
  return parsed && parsed->scheme() == "https" && !parsed->host().empty();
}

// The picture in the bytes, or null when they are none the toolkit can decode.
GdkTexture* decodedPicture(const std::string& bytes) {
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  GError* error = nullptr;
  GdkTexture* texture = gdk_texture_new_from_bytes(data, &error);
  g_bytes_unref(data);
  if (error) g_error_free(error);
  return texture;
}

}  // namespace

HomeAccountAvatar::HomeAccountAvatar(std::optional<std::string> url, const std::optional<HomeAccountAvatarFetching>& fetching) {
  frame_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  g_object_ref_sink(frame_);
  gtk_widget_set_size_request(frame_, kSize, kSize);
  gtk_widget_set_valign(frame_, GTK_ALIGN_CENTER);
  gtk_accessible_update_state(GTK_ACCESSIBLE(frame_), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  state_->frame = frame_;
  if (!url || !fetching || !fetching->multi || !isFetchable(*url)) {
    show(*state_, Phase::placeholder, placeholderSymbol());
    return;
  }
  show(*state_, Phase::loading, placeholderSymbol());
  platform::http::HttpTransferRequest request{.url = *url, .profile = fetching->profile};
  request.profile.protocols = "https";
  request.profile.totalTimeout = kPictureFetchTimeout;
  fetch_.emplace(GLibMainContextExecutor{},
                 [](std::weak_ptr<State> weak, platform::http::HttpMulti* multi,
                    platform::http::HttpTransferRequest carried) -> boost::asio::awaitable<void> {
                   const auto result = co_await platform::http::exchangeHttp(
                       *multi, std::move(carried), platform::http::HttpBodyLimit::atMost(kPictureByteLimit));
                   const auto state = weak.lock();
                   if (!state) co_return;
                   GdkTexture* picture = result.outcome.succeeded() && result.response.status == 200 &&
                                                 !result.response.bodyExceedsLimit
                                             ? decodedPicture(result.response.body)
                                             : nullptr;
                   if (!picture) {
                     show(*state, Phase::failed, placeholderSymbol());
                     co_return;
                   }
                   GtkWidget* view = gtk_picture_new_for_paintable(GDK_PAINTABLE(picture));
                   g_object_unref(picture);
                   gtk_picture_set_content_fit(GTK_PICTURE(view), GTK_CONTENT_FIT_COVER);
                   gtk_widget_set_size_request(view, kSize, kSize);
                   show(*state, Phase::loaded, view);
                 }(state_, fetching->multi, std::move(request)));
}

HomeAccountAvatar::~HomeAccountAvatar() {
  fetch_.reset();
  state_->frame = nullptr;
  g_object_unref(frame_);
}

void HomeAccountAvatar::show(State& state, Phase phase, GtkWidget* content) {
  state.phase = phase;
  if (!state.frame) return;
  while (GtkWidget* child = gtk_widget_get_first_child(state.frame)) gtk_box_remove(GTK_BOX(state.frame), child);
  gtk_widget_set_opacity(content, phase == Phase::loading ? kLoadingOpacity : 1.0);
  gtk_box_append(GTK_BOX(state.frame), content);
}

}  // namespace wayfern
