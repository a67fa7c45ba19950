// The icon loader against real files in a temporary directory (a FIFO, a directory, a symlink to a
// device, an over-limit file, pictures) and a loopback HTTPS server presenting the test authority's
// certificate: what loads, what is refused without blocking, and what is kept.
#include "app/settings_window/plugin_detail/settings_plugin_icon_loader.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <fstream>

#include "app/settings_window/plugin_detail/testing/plugin_icon_pictures.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Loader = SettingsPluginIconLoader;

std::string picture(int width, int height, bool noisy = false) { return testing::pluginIconPng(width, height, noisy); }

class SettingsPluginIconLoaderTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const auto path = (directory_.path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Runs the load on the test's context until it ends (the pool and the transfer thread resume it there).
  SettingsPluginIconTexture settled(boost::asio::awaitable<SettingsPluginIconTexture> load) {
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(load));
    EXPECT_TRUE(foundation::testing::runIoContextUntil(
        io_, [&] { return result.wait_for(0s) == std::future_status::ready; }, 10s));
    return result.get();
  }
  SettingsPluginIconTexture local(Loader& loader, std::vector<std::string> paths) {
    return settled(loader.loadLocal(std::move(paths)));
  }
  SettingsPluginIconTexture remote(Loader& loader, std::string url) {
    return settled(loader.loadRemote(std::move(url)));
  }
  Loader::Fetching fetching() {
    Loader::Fetching through{.multi = &transfers_.multi()};
    through.profile.trust.certificateAuthorityFile = stand_ins::testCaCertificate();
    through.profile.connectTo = {"localhost:443:127.0.0.1:" + std::to_string(server_.port())};
    through.deadline = 800ms;
    return through;
  }

  boost::asio::io_context io_;
  foundation::BlockingExecutor blocking_{2};
  foundation::testing::TemporaryDirectory directory_;
  std::function<stand_ins::StandInResponse(const stand_ins::StandInRequest&)> answer_ = [](const auto&) {
    return stand_ins::StandInResponse{.status = 200, .headers = {{"Content-Type", "image/png"}}, .body = picture(8, 8)};
  };
  stand_ins::LoopbackHttpsServer server_{stand_ins::testServerIdentity(),
                                         [this](const stand_ins::StandInRequest& request) { return answer_(request); }};
  platform::http::HttpTransferThread transfers_;
};

TEST_F(SettingsPluginIconLoaderTest, AFileThatIsNotARegularPictureWithinTheLimitIsRefusedWithoutBlocking) {
  Loader loader(blocking_, std::nullopt);
  const auto fifo = (directory_.path() / "icon.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto device = (directory_.path() / "icon-device.png").string();
  ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
  const auto folder = (directory_.path() / "folder.png").string();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"a FIFO nobody writes to", fifo},
      {"a symbolic link to a device", device},
      {"a directory", folder},
      {"a missing file", (directory_.path() / "missing.png").string()},
      {"a file over the limit", write("large.png", picture(700, 700, true))},
      {"a file that is no picture", write("text.png", "<svg but not really")},
      {"a picture too large on one side", write("wide.png", picture(Loader::kLargestSide + 1, 1))},
  };
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(local(loader, {c.path}), nullptr) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.name;
  }
  EXPECT_GT(std::filesystem::file_size(cases[4].path), Loader::kByteLimit);
  EXPECT_EQ(loader.decodedCount(), 0u);
}

TEST_F(SettingsPluginIconLoaderTest, TheFirstPathThatLoadsWinsScaledToTheTilesAndKeptUntilTheFileChanges) {
  Loader loader(blocking_, std::nullopt);
  const auto good = write("good.png", picture(600, 300));
  const auto texture = local(loader, {(directory_.path() / "missing.png").string(), "relative.png", good});
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(gdk_texture_get_width(texture.get()), Loader::kDecodedSide);
  EXPECT_EQ(gdk_texture_get_height(texture.get()), Loader::kDecodedSide / 2);
  EXPECT_EQ(loader.lastLocal(good), texture);

  // Looked at again: the same image, not decoded again.
  EXPECT_EQ(local(loader, {good}), texture);
  EXPECT_EQ(loader.decodedCount(), 1u);

  // Changed: read and decoded anew.
  write("good.png", picture(20, 40));
  struct timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, good.c_str(), later, 0), 0);
  const auto changed = local(loader, {good});
  ASSERT_NE(changed, nullptr);
  EXPECT_NE(changed, texture);
  EXPECT_EQ(gdk_texture_get_width(changed.get()), 20);
  EXPECT_EQ(loader.decodedCount(), 2u);
}

TEST_F(SettingsPluginIconLoaderTest, ARelativePathIsNeverRead) {
  Loader loader(blocking_, std::nullopt);
  write("relative.png", picture(4, 4));
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(directory_.path());
  const auto texture = local(loader, {"relative.png", "./relative.png"});
  std::filesystem::current_path(previous);
  EXPECT_EQ(texture, nullptr);
}

TEST_F(SettingsPluginIconLoaderTest, AnHttpsPictureIsFetchedOnceAndKept) {
  Loader loader(blocking_, fetching());
  const auto texture = remote(loader, "https://localhost/icons/notes.png");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(gdk_texture_get_width(texture.get()), 8);
  EXPECT_EQ(remote(loader, "https://localhost/icons/notes.png"), texture);
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].target, "/icons/notes.png");
  EXPECT_FALSE(server_.requests()[0].header("Cookie"));
  EXPECT_FALSE(server_.requests()[0].header("Authorization"));
}

TEST_F(SettingsPluginIconLoaderTest, ARemoteIconThatFailsOrBreaksTheBoundsGivesNoImage) {
  struct Case {
    const char* name;
    stand_ins::StandInResponse response;
  };
  const Case cases[] = {
      {"not found", {.status = 404, .body = "missing"}},
      {"not a picture", {.status = 200, .body = "<html></html>"}},
      {"over the limit", {.status = 200, .body = std::string(Loader::kByteLimit + 1, 'x')}},
      {"redirected to plain http", {.status = 302, .headers = {{"Location", "http://localhost/icon.png"}}}},
      {"stalled past the deadline", {.stall = true}},
  };
  for (const auto& c : cases) {
    Loader loader(blocking_, fetching());
    answer_ = [&](const auto&) { return c.response; };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(remote(loader, "https://localhost/icon.png"), nullptr) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name;
  }
  EXPECT_EQ(remote(*std::make_unique<Loader>(blocking_, std::nullopt), "https://localhost/icon.png"), nullptr);
}

// Loads as a tile does, holding the loader until the load has ended.
boost::asio::awaitable<bool> loadHolding(std::shared_ptr<Loader> loader, std::string path) {
  std::vector<std::string> paths{std::move(path)};
  auto loading = loader->loadLocal(std::move(paths));
  const auto texture = co_await std::move(loading);
  co_return texture != nullptr;
}

// A page's tile holds the loader while it loads; when the page has gone, the load's end on the main thread
// lets go of the loader last, and nothing there waits for a thread.
TEST_F(SettingsPluginIconLoaderTest, TheMainThreadLetsGoOfTheLoaderLastWithoutWaitingForItsPool) {
  const auto path = write("icon.png", picture(8, 8));
  auto loader = std::make_shared<Loader>(blocking_, std::nullopt);
  const std::weak_ptr<Loader> watched = loader;
  auto loading = loadHolding(std::move(loader), path);
  const foundation::ScopedDisallowBlocking mainThread(foundation::kGtkMainThread);
  auto loaded = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(loading));
  ASSERT_TRUE(foundation::testing::runIoContextUntil(
      io_, [&] { return loaded.wait_for(0s) == std::future_status::ready; }, foundation::testing::kWaitLimit));
  EXPECT_TRUE(loaded.get());
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace wayfern
