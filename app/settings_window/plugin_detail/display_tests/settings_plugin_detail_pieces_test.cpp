// The sheet's shared pieces in a real window under a virtual display: the icon tile's content from a
// real file, a loopback HTTPS server or the symbol (faint while loading), and the loading placeholder's
// pulse, which stays still when the desktop turns animations off.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <boost/asio/io_context.hpp>

#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_skeleton_view.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_icon_view.hpp"
#include "app/settings_window/plugin_detail/testing/plugin_icon_pictures.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using Content = SettingsPluginIconView::Content;

std::string pngBytes(int side) { return testing::pluginIconPng(side, side); }

class SettingsPluginDetailPiecesTest : public ::testing::Test {
 protected:
  SettingsPluginDetailPiecesTest() {
    gtk_init();
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 300, 200);
  }
  ~SettingsPluginDetailPiecesTest() override { gtk_window_destroy(window_); }

  void show(GtkWidget* widget) {
    gtk_window_set_child(window_, widget);
    testing::settingsShow(window_);
  }
  // Runs the loader's context and GTK's until `done`.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      io_.restart();
      io_.run_for(2ms);
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    }
    return true;
  }
  std::shared_ptr<SettingsPluginIconLoader> loader() {
    SettingsPluginIconLoader::Fetching fetching{.multi = &transfers_.multi()};
    fetching.profile.trust.certificateAuthorityFile = stand_ins::testCaCertificate();
    fetching.profile.connectTo = {"localhost:443:127.0.0.1:" + std::to_string(server_.port())};
    return std::make_shared<SettingsPluginIconLoader>(blocking_, fetching);
  }
  std::string logo() {
    const auto path = (folder_.path() / "logo.png").string();
    std::ofstream(path, std::ios::binary) << pngBytes(40);
    return path;
  }
  static GtkWidget* content(const SettingsPluginIconView& icon) { return gtk_widget_get_first_child(icon.widget()); }

  boost::asio::io_context io_;
  foundation::BlockingExecutor blocking_{2};
  GtkWindow* window_ = nullptr;
  foundation::testing::TemporaryDirectory folder_;
  std::chrono::milliseconds answerDelay_{0};
  stand_ins::LoopbackHttpsServer server_{
      stand_ins::testServerIdentity(), [this](const stand_ins::StandInRequest& request) {
        if (request.target == "/missing.png") return stand_ins::StandInResponse{.status = 404};
        return stand_ins::StandInResponse{.status = 200, .body = pngBytes(16), .delay = answerDelay_};
      }};
  platform::http::HttpTransferThread transfers_;
};

TEST_F(SettingsPluginDetailPiecesTest, TheTileShowsTheLocalFileBeforeAnyAddressAndKeepsItsSize) {
  AgentPluginIcon icon{logo(), std::nullopt, std::nullopt, "https://localhost/dark.png"};
  SettingsPluginIconView tile(icon, 44, loader(), io_.get_executor());
  show(tile.widget());
  ASSERT_TRUE(pumpUntil([&] { return tile.settled(); }));
  EXPECT_EQ(tile.content(), Content::localImage);
  EXPECT_NE(gtk_image_get_paintable(GTK_IMAGE(content(tile))), nullptr);
  EXPECT_TRUE(server_.requests().empty());
  const auto bounds = testing::settingsBounds(tile.widget(), GTK_WIDGET(window_));
  EXPECT_EQ(bounds.size.width, 44);
  EXPECT_EQ(bounds.size.height, 44);
}

TEST_F(SettingsPluginDetailPiecesTest, ARemoteIconShowsTheFaintSymbolWhileLoadingThenTheImageOrTheFullSymbol) {
  answerDelay_ = 300ms;
  SettingsPluginIconView tile({"relative.png", std::nullopt, "https://localhost/logo.png", std::nullopt}, 36, loader(),
                              io_.get_executor());
  show(tile.widget());
  EXPECT_EQ(tile.content(), Content::loadingSymbol);
  EXPECT_NEAR(gtk_widget_get_opacity(content(tile)), kSettingsPluginIconLoadingOpacity, 1.0 / 255);
  ASSERT_TRUE(pumpUntil([&] { return tile.settled(); }));
  EXPECT_EQ(tile.content(), Content::remoteImage);

  answerDelay_ = 0ms;
  SettingsPluginIconView failed({std::nullopt, std::nullopt, "https://localhost/missing.png", std::nullopt}, 36,
                                loader(), io_.get_executor());
  show(failed.widget());
  ASSERT_TRUE(pumpUntil([&] { return failed.settled(); }));
  EXPECT_EQ(failed.content(), Content::symbol);
  EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(content(failed)), 1.0);

  SettingsPluginIconView plain({std::nullopt, std::nullopt, "http://localhost/logo.png", std::nullopt}, 36, loader(),
                               io_.get_executor());
  EXPECT_TRUE(plain.settled());
  EXPECT_EQ(plain.content(), Content::symbol);
  EXPECT_EQ(server_.requests().size(), 2u);
}

// A row's tile lives as long as its row: once the row lets go of it, its view, its load and its share of
// the loader go too, however the load was going, and the page's loader with its pool does not linger.
TEST_F(SettingsPluginDetailPiecesTest, ATileThatOwnsItsViewGoesWithItsParentAndLetsGoOfTheLoader) {
  for (const bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "loaded" : "loading");
    auto icons = loader();
    const std::weak_ptr<SettingsPluginIconLoader> watched = icons;
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* tile = SettingsPluginIconView::tileOwningItsView({logo(), std::nullopt, std::nullopt, std::nullopt}, 36,
                                                                std::move(icons), io_.get_executor());
    gtk_box_append(GTK_BOX(row), tile);
    show(row);
    const auto shown = [tile] { return gtk_image_get_paintable(GTK_IMAGE(gtk_widget_get_first_child(tile))) != nullptr; };
    if (settled) {
      ASSERT_TRUE(pumpUntil(shown));
    }
    gtk_window_set_child(window_, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return watched.expired(); }));
  }
}

TEST_F(SettingsPluginDetailPiecesTest, ThePlaceholderPulsesUnlessTheDesktopTurnsAnimationsOff) {
  AgentPluginSummary summary;
  for (const bool animations : {true, false}) {
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", animations, nullptr);
    SettingsPluginDetailSkeletonView skeleton(summary, WayfernLanguage::english);
    show(skeleton.widget());
    testing::settingsRunFor(400ms);
    EXPECT_EQ(skeleton.isPulsing(), animations);
    const double opacity = gtk_widget_get_opacity(skeleton.column());
    if (animations) {
      EXPECT_LT(opacity, 0.80);
    } else {
      EXPECT_NEAR(opacity, 0.82, 1.0 / 255);
    }
    gtk_window_set_child(window_, nullptr);
  }
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr);
}

}  // namespace
}  // namespace wayfern
