#include "app/settings_window/plugin_detail/settings_plugin_icon_loader.hpp"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/http/http_exchange.hpp"

namespace wayfern {

namespace {

constexpr long kRedirectLimit = 5;

SettingsPluginIconTexture adopted(GdkTexture* texture) {
  if (!texture) return nullptr;
  return SettingsPluginIconTexture(texture, [](GdkTexture* owned) { g_object_unref(owned); });
}

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool isUsableFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && status.st_size >= 0 &&
         static_cast<std::uint64_t>(status.st_size) <= SettingsPluginIconLoader::kByteLimit;
}

std::int64_t modifiedNanoseconds(const struct stat& status) {
  return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

// Stops the decoder at the header of an image too large to keep, and scales the others down to the
// size the tiles draw.
void chooseDecodedSize(GdkPixbufLoader* loader, int width, int height, gpointer tooLarge) {
  using Loader = SettingsPluginIconLoader;
  if (width <= 0 || height <= 0 || width > Loader::kLargestSide || height > Loader::kLargestSide) {
    *static_cast<bool*>(tooLarge) = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  const int largest = std::max(width, height);
  if (largest <= Loader::kDecodedSide) return;
  const double scale = static_cast<double>(Loader::kDecodedSide) / largest;
  gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * scale)),
                             std::max(1, static_cast<int>(height * scale)));
}

}  // namespace

SettingsPluginIconLoader::SettingsPluginIconLoader(foundation::BlockingExecutor& blocking, std::optional<Fetching> fetching)
    : fetching_(std::move(fetching)), blocking_(blocking) {}

SettingsPluginIconLoader::~SettingsPluginIconLoader() = default;

SettingsPluginIconTexture SettingsPluginIconLoader::decode(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool tooLarge = false;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(chooseDecodedSize), &tooLarge);
  GError* error = nullptr;
  bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  if (error) g_clear_error(&error);
  written = gdk_pixbuf_loader_close(loader, &error) && written;
  if (error) g_clear_error(&error);
  GdkTexture* texture = nullptr;
  if (written && !tooLarge) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) texture = gdk_texture_new_for_pixbuf(pixbuf);
  }
  g_object_unref(loader);
  return adopted(texture);
}

SettingsPluginIconLoader::FileLook SettingsPluginIconLoader::look(const std::string& path,
                                                                  const std::optional<FileIdentity>& kept) {
  // A FIFO, a device or a directory is refused by its status before it is ever opened; the open itself
  // cannot block, and what was opened must still be the regular file looked at.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !isUsableFile(named)) return {};
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  struct stat opened {};
  if (file.fd < 0 || ::fstat(file.fd, &opened) != 0 || !isUsableFile(opened) || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino) {
    return {};
  }
  FileIdentity identity{path, static_cast<std::uint64_t>(opened.st_dev), static_cast<std::uint64_t>(opened.st_ino),
                        static_cast<std::int64_t>(opened.st_size), modifiedNanoseconds(opened)};
  if (kept && *kept == identity) return {std::move(identity), true, nullptr};
  std::string bytes(static_cast<std::size_t>(opened.st_size) + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return {};
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  // A file that grew past its size while being read is not what was looked at.
  if (filled > kByteLimit || filled != static_cast<std::size_t>(opened.st_size)) return {};
  bytes.resize(filled);
  auto texture = decode(bytes);
  if (!texture) return {};
  return {std::move(identity), false, std::move(texture)};
}

const SettingsPluginIconLoader::Kept* SettingsPluginIconLoader::find(const std::string& key) const {
  const auto found = std::ranges::find(kept_, key, &Kept::key);
  return found == kept_.end() ? nullptr : &*found;
}

void SettingsPluginIconLoader::keep(Kept kept) {
  std::erase_if(kept_, [&](const Kept& other) { return other.key == kept.key; });
  kept_.push_front(std::move(kept));
  if (kept_.size() > kKeptImages) kept_.pop_back();
}

SettingsPluginIconTexture SettingsPluginIconLoader::lastLocal(const std::string& path) const {
  const Kept* kept = find(path);
  return kept && kept->identity ? kept->texture : nullptr;
}

SettingsPluginIconTexture SettingsPluginIconLoader::keptRemote(const std::string& url) const {
  const Kept* kept = find(url);
  return kept && !kept->identity ? kept->texture : nullptr;
}

boost::asio::awaitable<SettingsPluginIconTexture> SettingsPluginIconLoader::loadOneLocal(std::string path) {
  const Kept* kept = find(path);
  std::optional<FileIdentity> keptIdentity = kept ? kept->identity : std::nullopt;
  auto looking = blocking_.run([path, keptIdentity] { return look(path, keptIdentity); });
  FileLook found = co_await std::move(looking);
  if (!found.identity) co_return nullptr;
  if (found.keptIsCurrent) {
    // Looked up again: the list may have changed while the pool looked.
    if (const Kept* still = find(path); still && still->identity == found.identity) co_return still->texture;
    co_return nullptr;
  }
  ++decoded_;
  keep({path, found.identity, found.texture});
  co_return found.texture;
}

boost::asio::awaitable<SettingsPluginIconTexture> SettingsPluginIconLoader::loadLocal(std::vector<std::string> paths) {
  for (auto& path : paths) {
    if (!path.starts_with('/')) continue;
    if (auto texture = co_await loadOneLocal(std::move(path))) co_return texture;
  }
  co_return nullptr;
}

boost::asio::awaitable<SettingsPluginIconTexture> SettingsPluginIconLoader::loadRemote(std::string url) {
  if (auto kept = keptRemote(url)) co_return kept;
  if (!fetching_ || !fetching_->multi) co_return nullptr;
  platform::http::HttpTransferRequest request{.url = url, .profile = fetching_->profile};
  request.profile.protocols = "https";
  request.profile.redirectLimit = kRedirectLimit;
  request.profile.totalTimeout = fetching_->deadline;
  const auto result = co_await platform::http::exchangeHttp(*fetching_->multi, std::move(request),
                                                            platform::http::HttpBodyLimit::atMost(kByteLimit));
  if (!result.outcome.succeeded() || result.response.status != 200 || result.response.bodyExceedsLimit)
    co_return nullptr;
  auto decoding = blocking_.run([bytes = result.response.body] { return decode(bytes); });
  SettingsPluginIconTexture texture = co_await std::move(decoding);
  if (!texture) co_return nullptr;
  ++decoded_;
  keep({url, std::nullopt, texture});
  co_return texture;
}

}  // namespace wayfern
