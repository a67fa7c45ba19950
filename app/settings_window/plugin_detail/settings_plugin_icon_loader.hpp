#pragma once
// SettingsPluginIconLoader: the images of the plugin icon tiles, one loader for a settings page. The
// catalog names the files and addresses, so neither may stall or bloat the interface: a local file is
// looked at off the main thread, opened without blocking and read only when it is a regular file of at
// most `kByteLimit` bytes; a remote image is fetched over https only (redirects too), within the same
// byte limit and `kRemoteDeadline`, without cookies or credentials. Images are decoded off the main
// thread, refused when larger than `kLargestSide` on a side, scaled to at most `kDecodedSide`, and kept:
// local ones by path, device, inode, size and modification time, remote ones by address. Its
// awaitables run on the main thread, and whoever awaits one keeps the loader until it ends (a tile does).
// The looking and decoding run on the application's blocking executor, which outlives the loader: a pool
// of its own would be waited for wherever its last holder lets it go, the GTK main thread too.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/http_transfer_request.hpp"

typedef struct _GdkTexture GdkTexture;

namespace foundation {
class BlockingExecutor;
}
namespace platform::http {
class HttpMulti;
}

namespace wayfern {

using SettingsPluginIconTexture = std::shared_ptr<GdkTexture>;

class SettingsPluginIconLoader {
 public:
  static constexpr std::size_t kByteLimit = 1024 * 1024;
  static constexpr auto kRemoteDeadline = std::chrono::seconds(15);
  static constexpr int kLargestSide = 2048;
  static constexpr int kDecodedSide = 176;
  static constexpr std::size_t kKeptImages = 128;

  // Where remote icons are fetched; none: remote icons fail.
  struct Fetching {
    platform::http::HttpMulti* multi = nullptr;
    platform::http::HttpClientProfile profile = {};
    std::chrono::milliseconds deadline = kRemoteDeadline;
  };

  SettingsPluginIconLoader(foundation::BlockingExecutor& blocking, std::optional<Fetching> fetching);
  ~SettingsPluginIconLoader();
  SettingsPluginIconLoader(const SettingsPluginIconLoader&) = delete;
  SettingsPluginIconLoader& operator=(const SettingsPluginIconLoader&) = delete;

  // The image last loaded from `path`, at once, to show while the file is looked at again; or none.
  SettingsPluginIconTexture lastLocal(const std::string& path) const;
  SettingsPluginIconTexture keptRemote(const std::string& url) const;
  // The image of the first path that loads, in order; none when none does.
  boost::asio::awaitable<SettingsPluginIconTexture> loadLocal(std::vector<std::string> paths);
  // The image at an https address; none when it cannot be fetched or decoded.
  boost::asio::awaitable<SettingsPluginIconTexture> loadRemote(std::string url);

  // Files read and images decoded off the main thread so far (a kept image costs neither).
  std::uint64_t decodedCount() const { return decoded_; }

  // The image in `bytes` as the tiles keep it, or none. Any thread.
  static SettingsPluginIconTexture decode(const std::string& bytes);

 private:
  struct FileIdentity {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  };
  // What the pool found at a path: nothing usable, the kept image still current, or a new image.
  struct FileLook {
    std::optional<FileIdentity> identity;  // none: no regular file within the limit
    bool keptIsCurrent = false;
    SettingsPluginIconTexture texture;
  };
  static FileLook look(const std::string& path, const std::optional<FileIdentity>& kept);
  struct Kept {
    std::string key;  // a path or an address
    std::optional<FileIdentity> identity;
    SettingsPluginIconTexture texture;
  };

  boost::asio::awaitable<SettingsPluginIconTexture> loadOneLocal(std::string path);
  const Kept* find(const std::string& key) const;
  void keep(Kept kept);

  std::optional<Fetching> fetching_;
  foundation::BlockingExecutor& blocking_;
  std::list<Kept> kept_;  // most recently used first
  std::uint64_t decoded_ = 0;
};

}  // namespace wayfern
