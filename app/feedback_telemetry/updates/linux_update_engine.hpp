#pragma once
// The engine behind the updater on Linux. A release confirmed by the signed feed is staged: its archive
// is downloaded over HTTPS from the enclosure the feed named, checked for its length and its Ed25519
// signature before anything is unpacked, and unpacked beside the install tree. On request the staged
// tree is swapped in by rename (rolled back when the swap fails midway) and a helper starts the new
// build once this process has ended.
#include <sys/types.h>

#include <boost/asio/thread_pool.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/feedback_telemetry/updates/application_update_engine.hpp"
#include "app/feedback_telemetry/updates/macos_update_feed.hpp"
#include "app/feedback_telemetry/updates/update_install_tree.hpp"
#include "platform/http/http_multi.hpp"

namespace wayfern {

struct LinuxUpdateEngineSettings {
  UpdateInstallTree tree;
  PackageManagement packages = {};
  std::vector<std::uint8_t> publicKey;   // the feed's key signs the archives too
  std::filesystem::path cacheDirectory;  // $XDG_CACHE_HOME/corvane-talvo/updates
  std::filesystem::path relaunchHelper;  // corvane-talvo-relaunch
  UpdateTransport transport = {};
  std::uint64_t maximumArchiveBytes = 512ull << 20;
};

class LinuxUpdateEngine final : public ApplicationUpdateEngine {
 public:
  // `relaunchAfter`: the process whose end the relaunch waits for (this one, outside tests).
  LinuxUpdateEngine(LinuxUpdateEngineSettings settings, platform::http::HttpMulti& transfers,
                    pid_t relaunchAfter = ::getpid());

  std::expected<void, UpdateEngineError> checkReplaceable() override;
  boost::asio::awaitable<std::expected<std::string, UpdateEngineError>> download(
      const UpdateFeedRelease& release) override;
  boost::asio::awaitable<std::expected<void, UpdateEngineError>> unpack(const UpdateFeedRelease& release,
                                                                        std::string archive) override;
  bool isStaged(const UpdateFeedRelease& release) override;
  void discardStaged(const UpdateFeedRelease& release) override;
  std::expected<void, UpdateEngineError> installAndRelaunch(const UpdateFeedRelease& release) override;

 private:
  // On the engine's own thread: the archive checked, kept, unpacked and its layout checked.
  std::expected<void, UpdateEngineError> prepareStaged(const UpdateFeedRelease& release,
                                                       std::string_view archiveBytes) const;
  std::optional<std::uint64_t> archiveLength(const UpdateFeedRelease& release) const;
  // Names the archive a staged tree came from; present only once the tree is complete.
  std::filesystem::path stagedMarker(const UpdateFeedRelease& release) const;
  std::expected<void, UpdateEngineError> relaunch();

  const LinuxUpdateEngineSettings settings_;
  platform::http::HttpMulti& transfers_;
  const pid_t relaunchAfter_;
  boost::asio::thread_pool work_{1};
};

// A build names folders: letters, digits, ".", "_", "+" and "-", at most 128, never "." or "..".
bool isSafeBuildName(std::string_view build);

}  // namespace wayfern
