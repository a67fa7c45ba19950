#include "app/feedback_telemetry/updates/linux_update_session.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <utility>

#include "app/feedback_telemetry/updates/update_archive.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using Driver = MacOSImmediateUpdateUserDriver;

// The enclosure's length, for the progress shown; the engine checks it against the archive itself.
std::uint64_t expectedLength(const UpdateFeedRelease& release) {
  return updateArchiveLength(release.enclosure.length, UINT64_MAX).value_or(0);
}

}  // namespace

std::shared_ptr<LinuxUpdateSession> LinuxUpdateSession::create(boost::asio::any_io_executor main,
                                                               std::shared_ptr<ApplicationUpdateEngine> engine,
                                                               std::shared_ptr<MacOSImmediateUpdateUserDriver> driver,
                                                               Delegate delegate, std::function<void()> quitForRelaunch) {
  return std::shared_ptr<LinuxUpdateSession>(new LinuxUpdateSession(
      std::move(main), std::move(engine), std::move(driver), std::move(delegate), std::move(quitForRelaunch)));
}

LinuxUpdateSession::LinuxUpdateSession(boost::asio::any_io_executor main, std::shared_ptr<ApplicationUpdateEngine> engine,
                                       std::shared_ptr<MacOSImmediateUpdateUserDriver> driver, Delegate delegate,
                                       std::function<void()> quitForRelaunch)
    : main_(std::move(main)),
      engine_(std::move(engine)),
      driver_(std::move(driver)),
      delegate_(std::move(delegate)),
      quitForRelaunch_(std::move(quitForRelaunch)) {}

void LinuxUpdateSession::checkForUpdates(const UpdateFeedRelease& release) {
  if (inProgress_) return;
  inProgress_ = true;
  checkCancelled_ = false;
  const std::uint64_t cycle = ++cycle_;
  release_ = release;
  driver_->userInitiatedCheckStarted([weak = weak_from_this(), cycle] {
    if (auto self = weak.lock(); self && self->cycle_ == cycle) self->checkCancelled_ = true;
  });
  // The find comes on a later turn, as an answer to the check would.
  boost::asio::post(main_, [weak = weak_from_this(), cycle] {
    if (auto self = weak.lock(); self && self->cycle_ == cycle && self->inProgress_) self->find();
  });
}

UpdateChoiceReply LinuxUpdateSession::replyFor(void (LinuxUpdateSession::*step)(int choice)) {
  return [weak = weak_from_this(), cycle = cycle_, step, answered = std::make_shared<bool>(false)](int choice) {
    auto self = weak.lock();
    if (!self || self->cycle_ != cycle || !self->inProgress_ || *answered) return;
    *answered = true;
    ((*self).*step)(choice);
  };
}

void LinuxUpdateSession::find() {
  if (checkCancelled_) return finish();
  if (auto replaceable = engine_->checkReplaceable(); !replaceable) return fail(replaceable.error());
  const FoundUpdateItem item{.release = *release_};
  if (delegate_.validUpdateFound) delegate_.validUpdateFound(item);
  foundStaged_ = engine_->isStaged(*release_);
  driver_->updateFound(item, {.stage = foundStaged_ ? UpdateFoundState::kStaged : 0},
                       replyFor(&LinuxUpdateSession::foundChoice));
}

void LinuxUpdateSession::foundChoice(int choice) {
  switch (choice) {
    case Driver::kInstallUpdate:
      return foundStaged_ ? install() : download();
    case Driver::kDropUpdate:
      engine_->discardStaged(*release_);
      return finish();
    default:  // left for later: what is staged stays
      return finish();
  }
}

void LinuxUpdateSession::download() {
  downloadStop_ = std::make_shared<boost::asio::cancellation_signal>();
  downloadCancelled_ = false;
  driver_->downloadStarted([weak = weak_from_this(), stop = std::weak_ptr<boost::asio::cancellation_signal>(downloadStop_)] {
    auto signal = stop.lock();
    auto self = weak.lock();
    if (!signal || !self) return;
    self->downloadCancelled_ = true;
    signal->emit(boost::asio::cancellation_type::terminal);
  });
  driver_->downloadExpectedContentLength(expectedLength(*release_));
  foundation::spawnTask(main_, downloadAndUnpack(cycle_, *release_), "update download", downloadStop_->slot());
}

boost::asio::awaitable<void> LinuxUpdateSession::downloadAndUnpack(std::uint64_t cycle, UpdateFeedRelease release) {
  std::weak_ptr<LinuxUpdateSession> weak = weak_from_this();
  const auto engine = engine_;
  const auto stop = downloadStop_;  // the slot it gave this task lives as long as the task
  std::optional<std::expected<std::string, UpdateEngineError>> archive;
  try {
    archive = co_await engine->download(release);
  } catch (const boost::system::system_error& error) {
    if (error.code() != boost::asio::error::operation_aborted) throw;
  }
  auto self = weak.lock();
  if (!self || self->cycle_ != cycle) co_return;
  // A download the driver cancelled ends the cycle quietly, whatever the transfer said: it was asked for.
  if (self->downloadCancelled_ || !archive) co_return self->finish();
  if (!*archive) co_return self->fail(archive->error());
  self->driver_->downloadReceivedData((*archive)->size());
  self->driver_->extractionStarted();
  self.reset();
  auto unpacked = co_await engine->unpack(release, std::move(**archive));
  self = weak.lock();
  if (!self || self->cycle_ != cycle) co_return;
  if (!unpacked) co_return self->fail(unpacked.error());
  self->driver_->extractionProgress(1.0);
  self->driver_->readyToInstall(self->replyFor(&LinuxUpdateSession::readyChoice));
}

void LinuxUpdateSession::readyChoice(int choice) {
  if (choice == Driver::kInstallUpdate) return install();
  engine_->discardStaged(*release_);
  finish();
}

void LinuxUpdateSession::install() {
  driver_->installing(false);
  if (auto installed = engine_->installAndRelaunch(*release_); !installed) return fail(installed.error());
  // The session stays in progress: the application ends and the new build starts.
  driver_->installedAndRelaunched(true, [quit = quitForRelaunch_] {
    if (quit) quit();
  });
}

void LinuxUpdateSession::fail(const UpdateEngineError& error) {
  driver_->updaterError(error, [weak = weak_from_this(), cycle = cycle_] {
    if (auto self = weak.lock(); self && self->cycle_ == cycle && self->inProgress_) self->finish();
  });
}

void LinuxUpdateSession::finish() {
  inProgress_ = false;
  downloadStop_.reset();
  ++cycle_;  // late replies and acknowledgements of this cycle do nothing
  driver_->dismissInstallation();
  if (delegate_.cycleFinished) delegate_.cycleFinished();
}

}  // namespace wayfern
