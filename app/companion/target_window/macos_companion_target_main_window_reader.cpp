#include "app/companion/target_window/macos_companion_target_main_window_reader.hpp"

#include <limits>
#include <optional>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/companion/target_window/task_cancellation.hpp"
#include "app/windows/accessibility_source/elements/ax_environment_preflight.hpp"
#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/window_activation.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {
namespace main_window_reading_steps {

using Evidence = CompanionTargetMainWindowEvidence;
using Reason = CompanionTargetNotMainWindowReason;
using ReadingFailure = CompanionTargetMainWindowReadingFailure;
using ReadingOutcome = std::expected<Evidence, ReadingFailure>;

Evidence notMain(Reason reason) { return Evidence::notMain{std::move(reason)}; }

ReadingOutcome localMainWindow(CompanionLocalTargetWindows& windows, WindowIdentity identity) {
  const auto number = windows.mainWindowNumber();
  if (!number) return notMain(Reason::noMainWindow{});
  if (*number < 1 || *number > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(ReadingFailure::invalidLocalMainWindowNumber{*number});
  }
  if (static_cast<std::uint32_t>(*number) == identity.windowID) return Evidence::main{};
  return notMain(Reason::anotherMainWindow{{static_cast<std::uint32_t>(*number), identity.processID}});
}

}  // namespace main_window_reading_steps

using namespace main_window_reading_steps;

ReadingOutcome readForeignMainWindow(platform::AccessibilityClient& client, WindowIdentity identity) {
  if (auto unsandboxed = AXEnvironmentPreflight(client).verifyNotSandboxed(); !unsandboxed) {
    return std::unexpected(ReadingFailure::accessibility{std::move(unsandboxed).error()});
  }
  if (!client.isProcessTrusted()) return std::unexpected(ReadingFailure::accessibility{AccessibilityObservationFailure::permissionDenied{}});
  const std::int32_t processID = identity.processID;
  auto value = client.copyAttributeValue(client.applicationElement(processID), "AXMainWindow");
  if (value) {
    if (const auto* code = value->as<platform::AccessibilityError>()) value = std::unexpected(*code);
  }
  if (!value) {
    if (value.error() == platform::AccessibilityError::noValue) return notMain(Reason::noMainWindow{});
    return std::unexpected(ReadingFailure::mainWindowReadFailed{processID, axFailureCode(value.error())});
  }
  const auto* window = value->as<platform::AccessibilityElement>();
  if (window == nullptr) return std::unexpected(ReadingFailure::mainWindowValueInvalid{processID});
  const auto owner = client.getPid(*window);
  if (!owner) return std::unexpected(ReadingFailure::mainWindowProcessReadFailed{processID, axFailureCode(owner.error())});
  if (*owner != processID) return std::unexpected(ReadingFailure::mainWindowProcessMismatch{processID, *owner});
  const auto number = client.windowNumber(*window);
  if (!number) return std::unexpected(ReadingFailure::mainWindowIdentifierReadFailed{processID, axFailureCode(number.error())});
  if (*number == 0) return std::unexpected(ReadingFailure::zeroMainWindowIdentifier{processID});
  const WindowIdentity main{*number, *owner};
  if (main == identity) return Evidence::main{};
  return notMain(Reason::anotherMainWindow{main});
}

boost::asio::awaitable<ReadingOutcome> MacOSCompanionTargetMainWindowReader::readMainWindow(WindowIdentity identity) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (co_await targetWorkCancelled()) co_return std::unexpected(ReadingFailure::cancelled{});
  // The workspace asks the window server: a round trip, so off the main context.
  auto readingFrontmost = access_.blocking.run([&workspace = access_.workspace] {
    return workspace.frontmostApplicationProcessID();
  });
  const std::optional<std::int32_t> frontmost = co_await std::move(readingFrontmost);
  if (!frontmost) co_return std::unexpected(ReadingFailure::frontmostApplicationUnavailable{});
  if (*frontmost != identity.processID) co_return notMain(Reason::applicationNotFrontmost{*frontmost});
  if (co_await targetWorkCancelled()) co_return std::unexpected(ReadingFailure::cancelled{});
  if (identity.processID == access_.ownProcessID) {
    co_await boost::asio::post(access_.mainExecutor, boost::asio::use_awaitable);
    co_return localMainWindow(access_.localWindows, identity);
  }
  auto reading = access_.blocking.run([&client = access_.accessibility, identity] {
    return readForeignMainWindow(client, identity);
  });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<std::optional<std::uint32_t>> MacOSCompanionTargetMainWindowReader::readActiveWindow() {
  // A round trip to the X server, so off the main context.
  auto reading = access_.blocking.run([&activation = access_.activation] { return activation.activeWindow(); });
  co_return co_await std::move(reading);
}

}  // namespace wayfern
