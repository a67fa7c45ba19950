#include "app/feedback_telemetry/updates/linux_update_engine.hpp"

#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <fstream>
#include <string>
#include <system_error>

#include "app/feedback_telemetry/updates/update_archive.hpp"
#include "platform/child_process.hpp"
#include "platform/http/http_exchange.hpp"

extern char** environ;

namespace wayfern {
namespace fs = std::filesystem;
namespace {

UpdateEngineError downloadFailed(std::string message) {
  return UpdateEngineError::of(UpdateEngineError::kDownloadFailed, std::move(message));
}

std::vector<std::string> processEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace

bool isSafeBuildName(std::string_view build) {
  if (build.empty() || build.size() > 128 || build == "." || build == "..") return false;
  for (char c : build) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_' || c == '+' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

LinuxUpdateEngine::LinuxUpdateEngine(LinuxUpdateEngineSettings settings, platform::http::HttpMulti& transfers,
                                     pid_t relaunchAfter)
    : settings_(std::move(settings)), transfers_(transfers), relaunchAfter_(relaunchAfter) {}

std::expected<void, UpdateEngineError> LinuxUpdateEngine::checkReplaceable() {
  return wayfern::checkReplaceable(settings_.tree, settings_.packages);
}

std::optional<std::uint64_t> LinuxUpdateEngine::archiveLength(const UpdateFeedRelease& release) const {
  return updateArchiveLength(release.enclosure.length, settings_.maximumArchiveBytes);
}

boost::asio::awaitable<std::expected<std::string, UpdateEngineError>> LinuxUpdateEngine::download(
    const UpdateFeedRelease& release) {
  if (auto replaceable = checkReplaceable(); !replaceable) co_return std::unexpected(replaceable.error());
  if (!isSafeBuildName(release.build))
    co_return std::unexpected(UpdateEngineError::of(UpdateEngineError::kArchiveRejected,
                                                    "The build name of the update is not usable as a folder name."));
  const auto length = archiveLength(release);
  if (!length)
    co_return std::unexpected(
        UpdateEngineError::of(UpdateEngineError::kArchiveRejected, "The update's enclosure names no usable length."));

  // Held only up to the length the signed feed names; a longer answer ends the transfer.
  platform::http::HttpTransferRequest request{.url = release.enclosure.url,
                                              .profile = updateHttpProfile(settings_.transport)};
  request.profile.totalTimeout = std::chrono::milliseconds(0);
  request.profile.idleTimeout = std::chrono::seconds(60);
  auto limit = platform::http::HttpBodyLimit::atMost(static_cast<std::size_t>(*length));
  limit.readsBodyOf = [](const platform::http::HttpResponse& head) {
    return head.status == 200 || (head.status >= 300 && head.status < 400);
  };
  auto result = co_await platform::http::exchangeHttp(transfers_, std::move(request), std::move(limit));
  if (result.response.bodyExceedsLimit)
    co_return std::unexpected(UpdateEngineError::of(UpdateEngineError::kArchiveRejected,
                                                    "The update archive is longer than the feed names."));
  if (!result.outcome.succeeded() && !result.response.bodyRefused)
    co_return std::unexpected(
        downloadFailed("The update archive could not be downloaded: " + result.outcome.codeText()));
  if (result.response.status != 200)
    co_return std::unexpected(downloadFailed("The update server returned HTTP " +
                                             std::to_string(result.response.status) + " for the archive."));
  co_return std::move(result.response.body);
}

boost::asio::awaitable<std::expected<void, UpdateEngineError>> LinuxUpdateEngine::unpack(
    const UpdateFeedRelease& release, std::string archive) {
  // Verifying and unpacking take seconds for a large archive: off the caller's executor, then back.
  const auto caller = co_await boost::asio::this_coro::executor;
  co_await boost::asio::post(work_, boost::asio::use_awaitable);
  auto prepared = prepareStaged(release, archive);
  co_await boost::asio::post(caller, boost::asio::use_awaitable);
  co_return prepared;
}

std::expected<void, UpdateEngineError> LinuxUpdateEngine::prepareStaged(const UpdateFeedRelease& release,
                                                                        std::string_view archiveBytes) const {
  const auto length = archiveLength(release);
  if (!isSafeBuildName(release.build) || !length)
    return std::unexpected(
        UpdateEngineError::of(UpdateEngineError::kArchiveRejected, "The update's enclosure is not usable."));
  if (auto verified =
          verifyUpdateArchive(archiveBytes, *length, release.enclosure.archiveSignature, settings_.publicKey);
      !verified)
    return std::unexpected(verified.error());

  std::error_code error;
  const fs::path folder = settings_.cacheDirectory / release.build;
  fs::remove(stagedMarker(release), error);
  fs::create_directories(folder, error);
  fs::permissions(settings_.cacheDirectory, fs::perms::owner_all, fs::perm_options::replace, error);
  const fs::path archive = folder / "update.tar.gz";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(archiveBytes.data(), static_cast<std::streamsize>(archiveBytes.size()));
    if (!out.flush())
      return std::unexpected(downloadFailed("The update archive could not be written to " + archive.string() + "."));
  }
  const fs::path staged = stagingPathFor(settings_.tree, release.build);
  auto unpacked = unpackUpdateArchive(archive, staged);
  fs::remove_all(folder, error);
  if (!unpacked) return std::unexpected(unpacked.error());
  if (auto layout = checkStagedLayout(settings_.tree, staged); !layout) {
    fs::remove_all(staged, error);
    return std::unexpected(layout.error());
  }
  // Written last: a tree whose unpacking was cut short (the process ended midway) never counts as staged.
  std::ofstream marker(stagedMarker(release), std::ios::trunc);
  marker << release.enclosure.archiveSignature;
  if (!marker.flush())
    return std::unexpected(downloadFailed("The staged update could not be recorded in " +
                                          settings_.cacheDirectory.string() + "."));
  return {};
}

fs::path LinuxUpdateEngine::stagedMarker(const UpdateFeedRelease& release) const {
  return settings_.cacheDirectory / (release.build + ".staged");
}

bool LinuxUpdateEngine::isStaged(const UpdateFeedRelease& release) {
  if (!isSafeBuildName(release.build)) return false;
  // Staged from the archive the feed names now: a build signed again is fetched again.
  std::ifstream marker(stagedMarker(release));
  std::string signature;
  std::getline(marker, signature);
  return marker && signature == release.enclosure.archiveSignature &&
         checkStagedLayout(settings_.tree, stagingPathFor(settings_.tree, release.build)).has_value();
}

void LinuxUpdateEngine::discardStaged(const UpdateFeedRelease& release) {
  if (!isSafeBuildName(release.build)) return;
  std::error_code ignored;
  fs::remove_all(stagingPathFor(settings_.tree, release.build), ignored);
  fs::remove_all(settings_.cacheDirectory / release.build, ignored);
  fs::remove(stagedMarker(release), ignored);
}

std::expected<void, UpdateEngineError> LinuxUpdateEngine::installAndRelaunch(const UpdateFeedRelease& release) {
  if (auto replaceable = checkReplaceable(); !replaceable) return replaceable;
  if (!isSafeBuildName(release.build))
    return std::unexpected(UpdateEngineError::of(UpdateEngineError::kSwapFailed, "No staged build by that name."));
  const fs::path staged = stagingPathFor(settings_.tree, release.build);
  if (auto layout = checkStagedLayout(settings_.tree, staged); !layout) return layout;
  if (auto swapped = swapInStagedTree(settings_.tree, staged); !swapped) return swapped;
  std::error_code ignored;
  fs::remove(stagedMarker(release), ignored);
  return relaunch();
}

std::expected<void, UpdateEngineError> LinuxUpdateEngine::relaunch() {
  const fs::path program = settings_.tree.root / settings_.tree.executable;
  auto helper = platform::ChildProcess::spawn(platform::ExecutableFile(settings_.relaunchHelper),
                                              {std::to_string(relaunchAfter_), program.string()}, processEnvironment(),
                                              platform::ProcessGroup::own, platform::StandardErrorTarget::nullDevice);
  const auto failed = [&](const std::string& why) {
    return std::unexpected(UpdateEngineError::of(
        UpdateEngineError::kRelaunchFailed,
        "The new build is installed but could not be started for you (" + why + "); start " + program.string() + "."));
  };
  if (!helper) return failed(helper.error().describe());
  // The helper hands the wait to a detached child of its own and returns at once.
  const auto ended = helper->waitForExit(std::chrono::seconds(5));
  if (!ended || !*ended || (*ended)->kind != platform::ChildTermination::Kind::exited || (*ended)->status != 0)
    return failed("the relaunch step did not start");
  return {};
}

}  // namespace wayfern
