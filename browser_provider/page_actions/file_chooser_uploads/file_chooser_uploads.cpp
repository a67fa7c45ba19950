#include "browser_provider/page_actions/file_chooser_uploads/file_chooser_uploads.hpp"

#include <algorithm>

#include "browser_provider/locator/file_chooser/file_chooser_upload.hpp"
#include "browser_provider/page_actions/file_chooser_uploads/file_chooser_upload_arguments.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserFileUploadFailureKind;
using namespace std::chrono_literals;

constexpr std::chrono::seconds kRevalidationTime{10};
constexpr std::chrono::seconds kLeaseReleaseTime{2};

#if CT_BROWSER_DEVELOPMENT_SWITCHES
constexpr bool kDevelopmentSwitchesBuilt = true;
#else
constexpr bool kDevelopmentSwitchesBuilt = false;
#endif

Failure uploadFailed(Kind kind, std::string evidence, const BrowserPageTarget& target) {
  return Failure::browserFileUploadFailed(kind, std::move(evidence), target.jsonValue(), false);
}

bool sameTarget(const BrowserPageTarget& a, const BrowserPageTarget& b) {
  return a.browserInstanceID == b.browserInstanceID && a.connectionID == b.connectionID && a.tabID == b.tabID;
}

FileChooserDeadline after(std::chrono::milliseconds time) { return BrowserConnectionClock::now() + time; }

// The call's broker client as the upload engine takes it; it outlives the call, which alone uses this.
std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> callBroker(BrowserConnectionAcquiring& connections) {
  return {std::shared_ptr<void>(), &connections.brokerClient()};
}

std::expected<FileChooserConnection, Failure> chooserRoad(BrowserConnectionAcquiring& connections,
                                                          const BrowserPageTarget& target) {
  auto connection = acquireTargetConnection(connections, target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  return FileChooserConnection{std::move(*connection), callBroker(connections)};
}

std::string sessionOf(const BrowserProgramInvocationContext& invocation) {
  return invocation.toolCallContext().browserSessionID.rawValue();
}

Failure invocationMissing(std::string_view method) {
  return pageActionViolation(std::string(method) + " invocation missing");
}

}  // namespace

FileChooserUploads::FileChooserUploads(Waits waits, bool developmentUploads)
    : waits_(std::move(waits)), developmentUploads_(kDevelopmentSwitchesBuilt && developmentUploads) {}

FileChooserUploads::Resolution FileChooserUploads::resolveSetFiles(const PageActionApprovalCall& call) const {
  auto request = decodeSetFilesArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  const auto waits = waits_ ? waits_() : nullptr;
  const auto active = waits ? waits->findActiveFileChooser(request->fileChooserID) : std::nullopt;
  if (!active)
    return std::unexpected(uploadFailed(Kind::chooserNotFound, "file-chooser-id-not-active", request->target));
  if (active->binding.invocationID != call.invocation.invocationID() ||
      !sameTarget(active->binding.target, request->target)) {
    return std::unexpected(
        uploadFailed(Kind::chooserBindingInvalid, "file-chooser-invocation-or-target-mismatch", request->target));
  }
  auto road = chooserRoad(call.connections, active->binding.target);
  if (!road) return std::unexpected(std::move(road.error()));
  if (auto live = revalidateFileChooserBinding(*road, active->binding, after(kRevalidationTime)); !live) {
    return std::unexpected(std::move(live.error()));
  }
  auto built =
      BrowserProgramFileResolutionRequest::make(active->binding, call.arguments, std::string(call.programSubcallID));
  if (!built) return std::unexpected(std::move(built.error()));
  return std::move(*built);
}

FileChooserUploads::Result FileChooserUploads::executeSetFiles(const BrowserOwnedCall& call) const {
  auto request = decodeSetFilesArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  const auto* approved = call.fileResolution;
  if (approved == nullptr || call.selectedFiles == nullptr || call.invocation == nullptr ||
      approved->method != BrowserProgramFileResolutionRequest::kMethod ||
      approved->binding.identifier != request->fileChooserID ||
      !sameTarget(approved->binding.target, request->target) ||
      approved->binding.invocationID != call.invocation->invocationID()) {
    return std::unexpected(pageActionViolation("file chooser resolution binding invalid"));
  }
  auto rebuilt =
      BrowserProgramFileResolutionRequest::make(approved->binding, call.arguments, approved->programSubcallID);
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  if (rebuilt->method != approved->method || rebuilt->programSubcallID != approved->programSubcallID ||
      rebuilt->binding != approved->binding || rebuilt->operationDigest != approved->operationDigest) {
    return std::unexpected(pageActionViolation("file chooser operation digest invalid"));
  }
  const auto waits = waits_ ? waits_() : nullptr;
  // Taken whether or not it is still the approved one: a chooser serves one upload at most.
  const auto taken = waits ? waits->takeActiveFileChooser(request->fileChooserID) : std::nullopt;
  if (!taken || taken->binding != approved->binding) {
    if (taken) (void)taken->connection->releaseDebuggerLease(taken->binding.target.tabID, after(kLeaseReleaseTime));
    return std::unexpected(uploadFailed(Kind::chooserNotFound, "file-chooser-consumed-or-stale", request->target));
  }
  auto road = chooserRoad(call.connections, taken->binding.target);
  if (!road) {
    (void)taken->connection->releaseDebuggerLease(taken->binding.target.tabID, after(kLeaseReleaseTime));
    return std::unexpected(std::move(road.error()));
  }
  return uploadFilesToFileInput(*road, taken->binding, *call.selectedFiles, approved->operationDigest,
                                *call.invocation);
}

FileChooserUploads::Result FileChooserUploads::retainForDevelopment(const BrowserOwnedCall& call) {
  if (!developmentUploads_) return std::unexpected(pageActionViolation("development-file-uploads-disabled"));
  auto request = decodeSetFilesArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  if (call.invocation == nullptr) return std::unexpected(invocationMissing("fileChooser.retainForDevelopment"));
  const auto refused = [] {
    return std::unexpected(pageActionViolation("development-file-chooser-retain-binding-invalid"));
  };
  const auto waits = waits_ ? waits_() : nullptr;
  const auto active = waits ? waits->findActiveFileChooser(request->fileChooserID) : std::nullopt;
  if (!active || active->binding.invocationID != call.invocation->invocationID() ||
      !sameTarget(active->binding.target, request->target) || retainedCount() >= kRetainedChoosersMaximum) {
    return refused();
  }
  auto connection = acquireTargetConnection(call.connections, request->target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  if (auto released = active->connection->releaseDebuggerLease(request->target.tabID, after(kLeaseReleaseTime));
      !released) {
    return std::unexpected(std::move(released.error()));
  }
  const auto taken = waits->takeActiveFileChooser(request->fileChooserID);
  if (!taken) return refused();
  auto token = foundation::Uuid::random().lowercaseText();
  const std::lock_guard held(lock_);
  retained_.insert_or_assign(token, BrowserDevelopmentFileChooser{taken->binding, sessionOf(*call.invocation)});
  return BrowserProgramJSONValue(std::move(token));
}

FileChooserUploads::Resolution FileChooserUploads::resolveDevelopmentFiles(const PageActionApprovalCall& call) const {
  const auto mismatch = [] {
    return std::unexpected(Failure::fileResolutionResponseInvalid("retained-chooser-scope-mismatch"));
  };
  const auto* token = call.arguments.ifObject() != nullptr ? call.arguments.findString("token") : nullptr;
  const auto* targetValue = call.arguments.ifObject() != nullptr ? call.arguments.find("target") : nullptr;
  if (!developmentUploads_ || token == nullptr || targetValue == nullptr) return mismatch();
  const auto chooser = retained(*token);
  if (!chooser || chooser->browserSessionID != sessionOf(call.invocation)) return mismatch();
  auto target = decodePageTarget(*targetValue, "fileChooser.setFiles");
  if (!target) return std::unexpected(std::move(target.error()));
  if (!sameTarget(*target, chooser->binding.target)) return mismatch();

  auto road = chooserRoad(call.connections, chooser->binding.target);
  if (!road) return std::unexpected(std::move(road.error()));
  // The retained chooser holds no lease: the revalidation takes one for its own while.
  const auto tab = chooser->binding.target.tabID;
  if (auto leased = road->connection->acquireDebuggerLease(tab, after(kRevalidationTime)); !leased) {
    return std::unexpected(std::move(leased.error()));
  }
  auto live = revalidateFileChooserBinding(*road, chooser->binding, after(kRevalidationTime));
  auto released = road->connection->releaseDebuggerLease(tab, after(kLeaseReleaseTime));
  if (!live) return std::unexpected(std::move(live.error()));
  if (!released) return std::unexpected(std::move(released.error()));
  auto built =
      BrowserProgramFileResolutionRequest::make(chooser->binding, call.arguments, std::string(call.programSubcallID));
  if (!built) return std::unexpected(std::move(built.error()));
  return std::move(*built);
}

FileChooserUploads::Result FileChooserUploads::executeDevelopmentFiles(const BrowserOwnedCall& call) {
  if (!developmentUploads_) return std::unexpected(pageActionViolation("development-file-uploads-disabled"));
  auto request = decodeDevelopmentFilesArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  if (call.invocation == nullptr) return std::unexpected(invocationMissing("fileChooser.setDevelopmentFiles"));
  const auto chooser = retained(request->token);
  if (!chooser || chooser->browserSessionID != sessionOf(*call.invocation) ||
      !sameTarget(chooser->binding.target, request->target)) {
    return std::unexpected(
        uploadFailed(Kind::chooserNotFound, "development-file-chooser-scope-mismatch", request->target));
  }
  auto timeout = decodeDevelopmentUploadTimeout(call.arguments);
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  if (request->files.size() > 1 && !chooser->binding.isMultiple) {
    return std::unexpected(
        uploadFailed(Kind::multipleFilesNotAllowed, "single-file-chooser-received-multiple-files", request->target));
  }
  // The user's pick for this retained chooser is the only source of files.
  const auto* approved = call.fileResolution;
  if (approved == nullptr || call.selectedFiles == nullptr || approved->binding != chooser->binding) {
    return std::unexpected(Failure::fileResolutionResponseInvalid("retained-chooser-authorization-required"));
  }
  auto rebuilt =
      BrowserProgramFileResolutionRequest::make(chooser->binding, call.arguments, approved->programSubcallID);
  if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
  if (rebuilt->operationDigest != approved->operationDigest || rebuilt->method != approved->method) {
    return std::unexpected(Failure::fileResolutionResponseInvalid("retained-chooser-authorization-mismatch"));
  }
  auto road = chooserRoad(call.connections, request->target);
  if (!road) return std::unexpected(std::move(road.error()));
  const auto deadline = after(*timeout);
  if (auto leased = road->connection->acquireDebuggerLease(chooser->binding.target.tabID, deadline); !leased) {
    return std::unexpected(std::move(leased.error()));
  }
  auto uploaded = uploadFilesToFileInput(*road, chooser->binding, *call.selectedFiles, approved->operationDigest,
                                         *call.invocation, deadline);
  if (!uploaded) return std::unexpected(std::move(uploaded.error()));
  const std::lock_guard held(lock_);
  retained_.erase(request->token);
  return BrowserProgramJSONValue(foundation::JsonObject{});
}

void FileChooserUploads::keepListedTargets(const std::vector<BrowserConnectionBrokerTarget>& listed) {
  const std::lock_guard held(lock_);
  std::erase_if(retained_, [&](const auto& entry) {
    const auto& target = entry.second.binding.target;
    return std::ranges::none_of(listed, [&](const BrowserConnectionBrokerTarget& kept) {
      return kept.browserInstanceID == target.browserInstanceID && kept.connectionID == target.connectionID;
    });
  });
}

void FileChooserUploads::tearDown() {
  const std::lock_guard held(lock_);
  retained_.clear();
}

std::size_t FileChooserUploads::retainedCount() const {
  const std::lock_guard held(lock_);
  return retained_.size();
}

std::optional<BrowserDevelopmentFileChooser> FileChooserUploads::retained(const std::string& token) const {
  const std::lock_guard held(lock_);
  const auto found = retained_.find(token);
  if (found == retained_.end()) return std::nullopt;
  return found->second;
}

void addFileChooserUploadPageActions(PageActionEntries& entries, const PageActionServices& services) {
  const auto uploads = std::make_shared<FileChooserUploads>(services.deferredWaits, services.developmentFileUploads);
  entries.addTargetState(uploads);
  entries.add(
      "browser.fileChooser.setFiles",
      PageActionEntry{[uploads](const BrowserOwnedCall& call) { return uploads->executeSetFiles(call); },
                      {},
                      [uploads](const PageActionApprovalCall& call) { return uploads->resolveSetFiles(call); }});
  entries.add(
      "browser.fileChooser.retainForDevelopment",
      PageActionEntry{[uploads](const BrowserOwnedCall& call) { return uploads->retainForDevelopment(call); }, {}, {}});
  entries.add("browser.fileChooser.setDevelopmentFiles",
              PageActionEntry{
                  [uploads](const BrowserOwnedCall& call) { return uploads->executeDevelopmentFiles(call); },
                  {},
                  [uploads](const PageActionApprovalCall& call) { return uploads->resolveDevelopmentFiles(call); }});
}

}  // namespace browser_provider
