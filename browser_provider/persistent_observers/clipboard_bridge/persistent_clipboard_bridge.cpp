#include "browser_provider/persistent_observers/clipboard_bridge/persistent_clipboard_bridge.hpp"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "browser_provider/persistent_observers/clipboard_bridge/clipboard_bridge_page_script.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

constexpr std::string_view kMethod = "browser.page.clipboard";

std::unexpected<Failure> invalid(std::string evidence) {
  return std::unexpected(Failure::zurireviResponseInvalid(std::string(kMethod), std::move(evidence)));
}

std::string jsonQuoted(std::string_view text) { return encodedData(Json(std::string(text))).value_or("\"\""); }

std::string joined(const std::vector<Failure>& failures) {
  std::string text;
  for (const auto& failure : failures) {
    if (!text.empty()) text += "; ";
    text += clipboardBridgeFailureText(failure);
  }
  return text;
}

// Runs one undo step; its failure, or what it threw, joins the list instead of ending the undo.
void runCleanupStep(std::vector<Failure>& failures, std::string_view evidence,
                    const std::function<std::expected<void, Failure>()>& step) {
  try {
    if (auto done = step(); !done) failures.push_back(std::move(done.error()));
  } catch (const std::exception&) {
    failures.push_back(Failure::zurireviResponseInvalid(std::string(kMethod), std::string(evidence)));
  }
}

std::expected<void, Failure> discarded(std::expected<BrowserProgramJSONValue, Failure> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return {};
}

}  // namespace

std::string newClipboardBindingName() {
  std::string name = "__dursaBarClipboard_";
  for (const char c : foundation::Uuid::random().text()) {
    if (c != '-') name += c;
  }
  return name;
}

std::string clipboardBridgeConfirmation(std::string_view bindingName, std::string_view probe) {
  const std::string quotedName = jsonQuoted(bindingName);
  return "(() => { const bridge = globalThis." + std::string(CorvaneZurireviPersistentClipboardBridge::kPageGlobal) +
         "; if (bridge?.bindingName !== " + quotedName + ") return false; bridge.probe(" + jsonQuoted(probe) +
         "); return true; })()";
}

std::string clipboardBridgeFailureText(const Failure& failure) {
  std::string text(foundation::caseName(failure.kind()));
  if (failure.kind() == Failure::Case::zurireviResponseInvalid) {
    const auto& payload = failure.payloadAs<MethodEvidencePayload>();
    return text + "(method: " + jsonQuoted(payload.method) + ", evidence: " + jsonQuoted(payload.evidence) + ")";
  }
  return text + "(" + encodedData(failure.detailsJSON()).value_or("{}") + ")";
}

CorvaneZurireviPersistentClipboardBridge::CorvaneZurireviPersistentClipboardBridge(
    PersistentTabChannel channel, std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker,
    std::string bindingName)
    : channel_(std::move(channel)),
      broker_(std::move(broker)),
      bindingName_(std::move(bindingName)),
      quotedBindingName_(jsonQuoted(bindingName_)) {}

std::expected<std::shared_ptr<CorvaneZurireviPersistentClipboardBridge>, Failure>
CorvaneZurireviPersistentClipboardBridge::install(BrowserPageTarget target,
                                                  std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
                                                  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker,
                                                  Deadline deadline) {
  PersistentTabChannel channel(std::move(target), std::move(connection), broker);
  std::shared_ptr<CorvaneZurireviPersistentClipboardBridge> bridge(new CorvaneZurireviPersistentClipboardBridge(
      std::move(channel), std::move(broker), newClipboardBindingName()));
  std::expected<void, Failure> installed;
  try {
    installed = bridge->installSteps(deadline);
  } catch (const std::exception&) {
    installed = invalid("installation-threw");
  }
  if (installed) return bridge;
  const auto cleanup = bridge->uninstall(false);
  return invalid("installation-failed; " + clipboardBridgeFailureText(installed.error()) +
                 "; cleanup=" + cleanup.value_or("complete"));
}

std::expected<void, Failure> CorvaneZurireviPersistentClipboardBridge::installSteps(Deadline deadline) {
  auto tab = channel_.tabAnswers(deadline);
  if (!tab) return std::unexpected(std::move(tab.error()));
  if (!*tab) return invalid("tab-identity-invalid");
  if (auto leased = channel_.acquireLease(deadline); !leased) return leased;
  if (auto subscribed = channel_.subscribe({"Runtime.bindingCalled"}, false, deadline); !subscribed) return subscribed;
  // The broker registration waits for a program's call (openForCall): until then no page is answered.
  if (auto enabled = discarded(sendCommand("Runtime.enable", JsonObject{}, deadline)); !enabled) return enabled;
  // New documents run the page script only while the Page domain is on. Both domains stay on: the tab's
  // debugger session is shared, and other holders rely on them.
  if (auto enabled = discarded(sendCommand("Page.enable", JsonObject{}, deadline)); !enabled) return enabled;
  if (auto added = discarded(sendCommand("Runtime.addBinding", JsonObject{{"name", bindingName_}}, deadline)); !added) {
    return added;
  }
  bindingAdded_ = true;
  auto script = sendCommand(
      "Page.addScriptToEvaluateOnNewDocument",
      JsonObject{{"source", std::string(clipboardBridgePageScript()) + quotedBindingName_ + ")"},
                 {"runImmediately", true}},
      deadline);
  if (!script) return std::unexpected(std::move(script.error()));
  const auto* identifier = script->findString("identifier");
  if (identifier == nullptr || identifier->empty()) return invalid("script-identifier-missing");
  scriptID_ = *identifier;
  // The document is read before the confirmation, so a navigation between the two cannot be taken for
  // the confirmed document.
  auto document = mainFrameDocument(deadline);
  if (!document) return std::unexpected(std::move(document.error()));
  // The confirmation runs in the main frame's page context and has the bridge call its binding with a
  // secret: the call's event names the one context the broker will answer.
  const std::string probe = foundation::Uuid::random().text();
  auto confirmed = sendCommand("Runtime.evaluate",
                               JsonObject{{"expression", clipboardBridgeConfirmation(bindingName_, probe)},
                                          {"returnByValue", true}},
                               deadline);
  if (!confirmed) return std::unexpected(std::move(confirmed.error()));
  const auto* result = confirmed->find("result");
  const auto* value = result != nullptr ? result->find("value") : nullptr;
  if (value == nullptr || *value != Json(true)) return invalid("installation-not-confirmed");
  auto context = probedContext(probe, std::min(deadline, BrowserConnectionClock::now() + kProbeTime));
  if (!context) return std::unexpected(std::move(context.error()));
  installedDocument_ = std::move(*document);
  installedContext_ = *context;
  return {};
}

std::expected<std::int64_t, Failure> CorvaneZurireviPersistentClipboardBridge::probedContext(
    std::string_view probe, Deadline deadline) const {
  const auto& subscription = channel_.subscriptionID();
  if (!subscription) return invalid("main-frame-context-missing");
  const std::string payload = encodedData(Json(JsonObject{{"probe", std::string(probe)}})).value_or("");
  for (;;) {
    auto event = channel_.dequeueEvent(*subscription);
    if (!event) return std::unexpected(std::move(event.error()));
    if (!*event) {
      if (BrowserConnectionClock::now() >= deadline) return invalid("main-frame-context-missing");
      if (auto waited = channel_.awaitEvents(deadline); !waited) return std::unexpected(std::move(waited.error()));
      continue;
    }
    // The page's own calls queued since the subscription, and calls of other sessions, are not the probe.
    const auto& parameters = (*event)->parameters;
    const auto* name = foundation::findString(parameters, "name");
    const auto* text = foundation::findString(parameters, "payload");
    if ((*event)->method != "Runtime.bindingCalled" || (*event)->hasChildSession || name == nullptr ||
        *name != bindingName_ || text == nullptr || *text != payload) {
      continue;
    }
    const auto* member = foundation::findMember(parameters, "executionContextId");
    const auto context = member != nullptr ? integerValue(*member) : std::nullopt;
    if (!context || *context < 1) return invalid("main-frame-context-missing");
    return *context;
  }
}

std::expected<std::string, Failure> CorvaneZurireviPersistentClipboardBridge::mainFrameDocument(
    Deadline deadline) const {
  auto tree = sendCommand("Page.getFrameTree", JsonObject{}, deadline);
  if (!tree) return std::unexpected(std::move(tree.error()));
  const auto* frameTree = tree->find("frameTree");
  const auto* frame = frameTree != nullptr ? frameTree->find("frame") : nullptr;
  const auto* loader = frame != nullptr ? frame->findString("loaderId") : nullptr;
  if (loader == nullptr || loader->empty()) return invalid("main-frame-document-missing");
  return *loader;
}

std::expected<BrowserProgramJSONValue, Failure> CorvaneZurireviPersistentClipboardBridge::sendCommand(
    std::string_view method, const Json& parameters, Deadline deadline) const {
  auto result = channel_.sendCommand(method, parameters, deadline);
  if (!result) return result;
  if (result->ifObject() == nullptr || result->find("exceptionDetails") != nullptr) {
    return invalid(std::string(method) + "-response-invalid");
  }
  return result;
}

std::expected<void, Failure> CorvaneZurireviPersistentClipboardBridge::openForCall(
    const std::shared_ptr<CorvaneZurireviBrowserConnection>& current, Deadline deadline) {
  const auto unavailable = [] { return invalid("installed-bridge-unavailable"); };
  if (closed_ || current != channel_.connection()) return unavailable();
  auto live = channel_.connection()->isLive();
  if (!live || !*live) return unavailable();
  auto document = mainFrameDocument(deadline);
  if (!document) return std::unexpected(std::move(document.error()));
  if (*document != installedDocument_) return unavailable();
  if (registered_) return {};
  if (auto registered =
          channel_.connection()->registerClipboardBinding(target().tabID, bindingName_, installedContext_);
      !registered) {
    return registered;
  }
  registered_ = true;
  return {};
}

std::optional<Failure> CorvaneZurireviPersistentClipboardBridge::closeAfterCall() {
  if (!registered_) return std::nullopt;
  // An answer still on its way keeps the registration, and the next close tries again.
  if (auto unregistered = channel_.connection()->unregisterClipboardBinding(target().tabID, bindingName_);
      !unregistered) {
    return std::move(unregistered.error());
  }
  registered_ = false;
  return std::nullopt;
}

std::expected<BrowserProgramJSONValue, Failure> CorvaneZurireviPersistentClipboardBridge::readClipboard() {
  if (closed_) return invalid("bridge-unavailable");
  auto live = channel_.connection()->isLive();
  if (!live || !*live) return invalid("bridge-unavailable");
  const auto& record = channel_.connection()->record();
  return broker_->request("clipboard.read",
                          BrowserConnectionBrokerTarget{record.browserInstanceID, record.connectionID}, JsonObject{});
}

void CorvaneZurireviPersistentClipboardBridge::undoPageSide(std::vector<Failure>& failures, Deadline deadline) {
  if (bindingAdded_) {
    runCleanupStep(failures, "page-cleanup-threw", [&] {
      const std::string global = "globalThis." + std::string(kPageGlobal);
      const std::string expression =
          global + "?.bindingName === " + quotedBindingName_ + " && " + global + ".cleanup()";
      return discarded(sendCommand("Runtime.evaluate", JsonObject{{"expression", expression}, {"returnByValue", true}},
                                   deadline));
    });
  }
  if (scriptID_) {
    runCleanupStep(failures, "script-removal-threw", [&] {
      return discarded(
          sendCommand("Page.removeScriptToEvaluateOnNewDocument", JsonObject{{"identifier", *scriptID_}}, deadline));
    });
  }
  if (bindingAdded_) {
    runCleanupStep(failures, "binding-removal-threw", [&] {
      return discarded(sendCommand("Runtime.removeBinding", JsonObject{{"name", bindingName_}}, deadline));
    });
  }
}

std::optional<std::string> CorvaneZurireviPersistentClipboardBridge::uninstall(bool skipPageCleanup) {
  if (closed_) return closeFailure_;
  const auto deadline = BrowserConnectionClock::now() + kUninstallTime;
  std::vector<Failure> failures;
  if (!skipPageCleanup) undoPageSide(failures, deadline);
  if (registered_) {
    runCleanupStep(failures, "unregister-threw", [&] {
      return channel_.connection()->unregisterClipboardBinding(target().tabID, bindingName_);
    });
  }
  auto released = channel_.release(skipPageCleanup, {"unsubscribe-threw", "lease-release-threw"});
  failures.insert(failures.end(), std::make_move_iterator(released.begin()), std::make_move_iterator(released.end()));
  closed_ = true;
  if (!failures.empty()) closeFailure_ = joined(failures);
  return closeFailure_;
}

}  // namespace browser_provider
