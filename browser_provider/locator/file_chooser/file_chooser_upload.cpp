#include "browser_provider/locator/file_chooser/file_chooser_upload.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>
#include <string>

#include "browser_provider/approvals/upload/browser_upload_selected_files.hpp"
#include "browser_provider/locator/element_objects/element_object_primitives.hpp"
#include "browser_provider/page_waiters/file_chooser/file_chooser_lease_release.hpp"
#include "browser_provider/persistent_observers/tab_observation/persistent_tab_channel.hpp"
#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"
#include "browser_provider/values/failure/step_failure.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Kind = BrowserFileUploadFailureKind;

constexpr std::string_view kSetFilesMethod = "browser.fileChooser.setFiles";
constexpr std::chrono::seconds kUploadTime{10};

Failure uploadFailed(const BrowserFileChooserBinding& binding, Kind kind, std::string evidence,
                     bool fileInputDispatched = false) {
  return Failure::browserFileUploadFailed(kind, std::move(evidence), binding.target.jsonValue(), fileInputDispatched);
}

PersistentTabChannel channelOf(const FileChooserConnection& road, const BrowserFileChooserBinding& binding) {
  return PersistentTabChannel(binding.target, road.connection, road.broker);
}

// The node's attributes as lower-cased names and their values, when every pair is two texts and no name comes twice.
std::optional<std::vector<std::pair<std::string, std::string>>> attributePairs(const JsonArray& attributes) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::set<std::string, std::less<>> names;
  for (std::size_t index = 0; index + 1 < attributes.size(); index += 2) {
    const std::string* name = attributes[index].ifString();
    const std::string* value = attributes[index + 1].ifString();
    if (name == nullptr || value == nullptr) return std::nullopt;
    std::string lowered = foundation::text::lowercased(*name);
    if (!names.insert(lowered).second) return std::nullopt;
    pairs.emplace_back(std::move(lowered), *value);
  }
  return pairs;
}

// The "DOM.setFileInputFiles" call: a dialog that opens while it is pending interrupts it.
std::expected<BrowserProgramJSONValue, Failure> sendSetFileInputFiles(
    const FileChooserConnection& road, const BrowserFileChooserBinding& binding,
    const std::vector<BrowserProgramResolvedUploadFile>& files, FileChooserDeadline deadline, bool& dispatched) {
  auto timeout = remainingDeadlineMilliseconds(deadline, "debugger.sendCommand", BrowserConnectionClock::now());
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  JsonArray paths;
  for (const auto& file : files) paths.emplace_back(file.path);
  JsonObject parameters{{"backendNodeId", binding.backendDOMNodeID}, {"files", std::move(paths)}};
  JsonObject request{{"namespace", "debugger"},
                     {"method", "sendCommand"},
                     {"arguments", JsonArray{JsonObject{{"tabId", binding.target.tabID}}, "DOM.setFileInputFiles",
                                             std::move(parameters)}},
                     {"resultContract", "required"},
                     {"interruptMethods", JsonArray{"Page.javascriptDialogOpening"}},
                     {"preserveConnectionOnResponseSilence", false},
                     {"timeoutMs", std::min(*timeout, kBrokerTimeoutMaximumMilliseconds)}};
  const auto& record = road.connection->record();
  return road.broker->request("connection.call",
                              BrowserConnectionBrokerTarget{record.browserInstanceID, record.connectionID},
                              std::move(request), [&dispatched] { dispatched = true; });
}

// The chosen files as they are now, each the same file unchanged since it was picked.
std::expected<void, Failure> recheckFiles(const BrowserFileChooserBinding& binding,
                                          const std::vector<BrowserProgramResolvedUploadFile>& files) {
  for (const auto& file : files) {
    auto fresh = validateSelectedFile(file.path);
    if (fresh && *fresh == file) continue;
    const Failure failure =
        fresh ? uploadFailed(binding, Kind::fileSelectionInvalid, "selected-file-changed") : std::move(fresh.error());
    return std::unexpected(
        replaceStepFailure(failure, uploadFailed(binding, Kind::fileSelectionInvalid, failure.code())));
  }
  return {};
}

Json resultObject(const BrowserFileChooserBinding& binding,
                  const std::vector<BrowserProgramResolvedUploadFile>& files) {
  JsonArray chosen;
  for (const auto& file : files) chosen.emplace_back(JsonObject{{"name", file.name}, {"byteCount", file.byteCount}});
  return JsonObject{{"status", "succeeded"},
                    {"operation", "uploadFiles"},
                    {"fileCount", static_cast<std::int64_t>(files.size())},
                    {"files", std::move(chosen)},
                    {"isMultiple", binding.isMultiple},
                    {"sourceDocument", binding.sourceDocument.jsonValue()},
                    {"inputDispatched", true},
                    {"contentTrust", "untrustedBrowserContent"},
                    {"uncertainty", JsonArray{}},
                    {"availableNextSteps", JsonArray{}},
                    {"decisionRequired", false}};
}

// Steps 2 to 8 of an upload: the checks, then the one command that sets the files.
std::expected<void, Failure> checkAndSetFiles(const FileChooserConnection& road,
                                              const BrowserFileChooserBinding& binding,
                                              const std::vector<BrowserProgramResolvedUploadFile>& files,
                                              std::string_view operationDigest,
                                              BrowserProgramInvocationContext& invocation, FileChooserDeadline deadline,
                                              bool& dispatched) {
  if (files.empty() || files.size() > kFileChooserUploadFilesMaximum) {
    return std::unexpected(uploadFailed(binding, Kind::fileSelectionInvalid, "selected-file-count-invalid"));
  }
  if (files.size() > 1 && !binding.isMultiple) {
    return std::unexpected(
        uploadFailed(binding, Kind::multipleFilesNotAllowed, "single-file-chooser-received-multiple-files"));
  }
  if (auto rechecked = recheckFiles(binding, files); !rechecked) return rechecked;
  if (auto bound = revalidateFileChooserBinding(road, binding, deadline); !bound) {
    return std::unexpected(std::move(bound.error()));
  }
  // Whatever the command does, what this call read of the tab may be stale from here on.
  invocation.invalidatePageState(binding.target);
  try {
    auto set = sendSetFileInputFiles(road, binding, files, deadline, dispatched);
    if (set) return {};
    const Failure& failure = set.error();
    return std::unexpected(replaceStepFailure(
        failure, dispatched ? Failure::outcomeUnknownAfterDispatch(std::string(kSetFilesMethod),
                                                                   std::string(operationDigest), failure.code(),
                                                                   binding.target.jsonValue())
                            : uploadFailed(binding, Kind::uploadDispatchFailed, failure.code())));
  } catch (const std::exception&) {
    return std::unexpected(
        uploadFailed(binding, Kind::uploadDispatchFailed, "unexpected-file-upload-failure", dispatched));
  }
}

}  // namespace

std::expected<void, Failure> checkFileChooserTabLive(const FileChooserConnection& road,
                                                     const BrowserFileChooserBinding& binding,
                                                     FileChooserDeadline deadline) {
  auto listed = channelOf(road, binding).tabIsListed(deadline);
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (!*listed) return std::unexpected(uploadFailed(binding, Kind::chooserNotFound, "target-tab-not-live"));
  return {};
}

std::expected<BrowserPageMainFrame, Failure> readFileChooserMainFrame(const FileChooserConnection& road,
                                                                      const BrowserFileChooserBinding& binding,
                                                                      FileChooserDeadline deadline) {
  auto tree = channelOf(road, binding).sendCommand("Page.getFrameTree", JsonObject{}, deadline);
  if (!tree) return std::unexpected(std::move(tree.error()));
  const Json* frameTree = tree->ifObject() != nullptr ? tree->find("frameTree") : nullptr;
  const Json* frame = frameTree != nullptr && frameTree->ifObject() != nullptr ? frameTree->find("frame") : nullptr;
  const JsonObject* fields = frame != nullptr ? frame->ifObject() : nullptr;
  const std::string* id = fields != nullptr ? foundation::findString(*fields, "id") : nullptr;
  const std::string* loaderID = fields != nullptr ? foundation::findString(*fields, "loaderId") : nullptr;
  const std::string* url = fields != nullptr ? foundation::findString(*fields, "url") : nullptr;
  if (id == nullptr || loaderID == nullptr || url == nullptr) {
    return std::unexpected(uploadFailed(binding, Kind::chooserBindingInvalid, "Page.getFrameTree-main-frame-invalid"));
  }
  return BrowserPageMainFrame{*id, *loaderID, *url};
}

std::expected<bool, Failure> describeFileChooserInput(const FileChooserConnection& road,
                                                      const BrowserFileChooserBinding& binding,
                                                      FileChooserDeadline deadline) {
  auto described =
      channelOf(road, binding)
          .sendCommand("DOM.describeNode",
                       JsonObject{{"backendNodeId", binding.backendDOMNodeID}, {"depth", 0}, {"pierce", false}},
                       deadline);
  if (!described) return std::unexpected(std::move(described.error()));
  const auto unsupported = [&binding](std::string evidence) {
    return std::unexpected(uploadFailed(binding, Kind::unsupportedElement, std::move(evidence)));
  };
  const Json* node = described->ifObject() != nullptr ? described->find("node") : nullptr;
  const JsonObject* fields = node != nullptr ? node->ifObject() : nullptr;
  const Json* backendNodeID = fields != nullptr ? foundation::findMember(*fields, "backendNodeId") : nullptr;
  const std::string* nodeName = fields != nullptr ? foundation::findString(*fields, "nodeName") : nullptr;
  const Json* attributes = fields != nullptr ? foundation::findMember(*fields, "attributes") : nullptr;
  if (backendNodeID == nullptr || integerValue(*backendNodeID) != binding.backendDOMNodeID || nodeName == nullptr ||
      foundation::text::lowercased(*nodeName) != "input" || attributes == nullptr || attributes->ifArray() == nullptr ||
      attributes->ifArray()->size() % 2 != 0) {
    return unsupported("file-input-node-invalid");
  }
  const auto pairs = attributePairs(*attributes->ifArray());
  if (!pairs) return unsupported("file-input-attributes-invalid");
  const auto named = [&pairs](std::string_view name) {
    return std::ranges::find_if(*pairs, [name](const auto& pair) { return pair.first == name; });
  };
  const auto type = named("type");
  if (type == pairs->end() || foundation::text::lowercased(type->second) != "file") {
    return unsupported("chooser-node-is-not-file-input");
  }
  return named("multiple") != pairs->end();
}

std::expected<bool, Failure> revalidateFileChooserBinding(const FileChooserConnection& road,
                                                          const BrowserFileChooserBinding& binding,
                                                          FileChooserDeadline deadline) {
  if (auto live = checkFileChooserTabLive(road, binding, deadline); !live) return std::unexpected(live.error());
  auto document = readFileChooserMainFrame(road, binding, deadline);
  if (!document) return std::unexpected(std::move(document.error()));
  if (*document != binding.sourceDocument) {
    return std::unexpected(
        uploadFailed(binding, Kind::sourceDocumentChanged, "source-document-changed-before-file-selection"));
  }
  auto multiple = describeFileChooserInput(road, binding, deadline);
  if (!multiple) return multiple;
  if (*multiple != binding.isMultiple) {
    return std::unexpected(uploadFailed(binding, Kind::chooserBindingInvalid, "file-input-multiple-state-changed"));
  }
  return *multiple;
}

std::expected<BrowserProgramJSONValue, Failure> uploadFilesToFileInput(
    const FileChooserConnection& road, const BrowserFileChooserBinding& binding,
    const std::vector<BrowserProgramResolvedUploadFile>& files, std::string_view operationDigest,
    BrowserProgramInvocationContext& invocation, std::optional<FileChooserDeadline> deadline) {
  bool dispatched = false;
  const auto until = deadline.value_or(BrowserConnectionClock::now() + kUploadTime);
  auto body = checkAndSetFiles(road, binding, files, operationDigest, invocation, until, dispatched);
  // The chooser's hold on the tab ends here, after success and after every failure.
  std::optional<Failure> release;
  try {
    auto released =
        road.connection->releaseDebuggerLease(binding.target.tabID, BrowserConnectionClock::now() + kFileChooserLeaseReleaseTime);
    if (!released) release = std::move(released.error());
  } catch (const std::exception&) {
    release = uploadFailed(binding, Kind::cleanupFailed, "unexpected-file-upload-cleanup-failure", dispatched);
  }
  if (!release) {
    if (!body) return std::unexpected(std::move(body.error()));
    return resultObject(binding, files);
  }
  const auto cleanup = [&release](Failure cause) {
    return Failure::withCleanupFailure(std::move(cause), "debuggerDetach", *release);
  };
  if (!body) return std::unexpected(cleanup(std::move(body.error())));
  // The files were set, but without the lease given back the caller gets no result.
  const Failure instead = dispatched ? Failure::outcomeUnknownAfterDispatch(
                                           std::string(kSetFilesMethod), std::string(operationDigest),
                                           "debugger-cleanup-failed-" + release->code(), binding.target.jsonValue())
                                     : uploadFailed(binding, Kind::cleanupFailed, release->code());
  return std::unexpected(cleanup(replaceStepFailure(*release, instead)));
}

}  // namespace browser_provider
