// The toolbar's avatar under a virtual display, fetching over real HTTPS from a loopback server that
// presents the test certificate authority's certificate.
#include "app/home/toolbar/home_account_avatar.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/main_loop/testing/main_loop_wait.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Phase = HomeAccountAvatar::Phase;
using platform::testing::runMainLoopUntil;

// A 4 by 4 PNG the toolkit decodes.
std::string smallPicture() {
  std::vector<guchar> pixels(4 * 4 * 4, 0xff);
  GBytes* data = g_bytes_new(pixels.data(), pixels.size());
  GdkTexture* texture = gdk_memory_texture_new(4, 4, GDK_MEMORY_R8G8B8A8, data, 16);
  GBytes* png = gdk_texture_save_to_png_bytes(texture);
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(png, &size));
  std::string picture(bytes, size);
  g_bytes_unref(png);
  g_object_unref(texture);
  g_bytes_unref(data);
  return picture;
}

GtkWidget* onlyChild(GtkWidget* frame) { return gtk_widget_get_first_child(frame); }

class HomeAccountAvatarTest : public ::testing::Test {
 protected:
  HomeAccountAvatarTest() { gtk_init(); }

  std::optional<HomeAccountAvatarFetching> fetching() {
    HomeAccountAvatarFetching through{.multi = &transfers_.multi()};
    through.profile.trust.certificateAuthorityFile = stand_ins::testCaCertificate();
    through.profile.connectTo = {"localhost:443:127.0.0.1:" + std::to_string(server_.port())};
    return through;
  }

  stand_ins::StandInResponse answer_{.status = 200, .headers = {{"Content-Type", "image/png"}}, .body = smallPicture()};
  stand_ins::LoopbackHttpsServer server_{stand_ins::testServerIdentity(), [this](const stand_ins::StandInRequest&) {
                                           return answer_;
                                         }};
  platform::http::HttpTransferThread transfers_;
};

TEST_F(HomeAccountAvatarTest, AnHttpsPictureIsShownOnceFetchedAndThePlaceholderIsFaintMeanwhile) {
  HomeAccountAvatar avatar("https://localhost/ada.png", fetching());
  EXPECT_EQ(avatar.phase(), Phase::loading);
  // The toolkit keeps opacity in steps of 1/255.
  EXPECT_NEAR(gtk_widget_get_opacity(onlyChild(avatar.widget())), HomeAccountAvatar::kLoadingOpacity, 1.0 / 255);
  ASSERT_TRUE(runMainLoopUntil([&] { return avatar.phase() != Phase::loading; }));
  EXPECT_EQ(avatar.phase(), Phase::loaded);
  EXPECT_TRUE(GTK_IS_PICTURE(onlyChild(avatar.widget())));
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].target, "/ada.png");
}

TEST_F(HomeAccountAvatarTest, AFailedFetchOrAnUndecodableAnswerShowsThePlaceholderFullyOpaque) {
  struct FailureCase {
    const char* name;
    stand_ins::StandInResponse response;
  };
  const FailureCase cases[] = {
      {"not found", {.status = 404, .body = "missing"}},
      {"not a picture", {.status = 200, .body = "<html>no picture</html>"}},
      {"larger than the limit", {.status = 200, .body = std::string(HomeAccountAvatar::kPictureByteLimit + 1, 'x')}},
  };
  for (const auto& c : cases) {
    answer_ = c.response;
    HomeAccountAvatar avatar("https://localhost/ada.png", fetching());
    ASSERT_TRUE(runMainLoopUntil([&] { return avatar.phase() != Phase::loading; })) << c.name;
    EXPECT_EQ(avatar.phase(), Phase::failed) << c.name;
    EXPECT_TRUE(GTK_IS_IMAGE(onlyChild(avatar.widget()))) << c.name;
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(onlyChild(avatar.widget())), 1.0) << c.name;
  }
}

TEST_F(HomeAccountAvatarTest, AnAddressThatIsNotHttpsWithAHostLoadsNothing) {
  for (const std::optional<std::string>& url : {std::optional<std::string>(), std::optional<std::string>("http://localhost/a.png"),
                                               std::optional<std::string>("https:///a.png"),
                                               std::optional<std::string>("file:///etc/passwd")}) {
    HomeAccountAvatar avatar(url, fetching());
    EXPECT_EQ(avatar.phase(), Phase::placeholder) << url.value_or("none");
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(onlyChild(avatar.widget())), 1.0);
  }
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace wayfern
