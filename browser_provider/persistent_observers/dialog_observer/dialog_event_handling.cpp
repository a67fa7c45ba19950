// The events of a dialog observer's subscription, applied one by one, and its main-frame reads.
#include <string_view>

#include "browser_provider/persistent_observers/dialog_observer/persistent_dialog_observer.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Observer = CorvaneZurireviPersistentDialogObserver;
using Kind = BrowserDialogFailureKind;

bool withoutNUL(std::string_view text) { return text.find('\0') == std::string_view::npos; }

// A string member of at most `maximumBytes`; none otherwise.
const std::string* boundedString(const JsonObject& object, std::string_view name, std::size_t maximumBytes) {
  const std::string* text = foundation::findString(object, name);
  return text != nullptr && text->size() <= maximumBytes ? text : nullptr;
}

}  // namespace

std::expected<BrowserPageMainFrame, Failure> Observer::readMainFrame(Deadline deadline) const {
  auto tree = channel_.sendCommand("Page.getFrameTree", JsonObject{}, deadline);
  if (!tree) return std::unexpected(std::move(tree.error()));
  const Json* frameTree = tree->ifObject() != nullptr ? tree->find("frameTree") : nullptr;
  const Json* frame = frameTree != nullptr && frameTree->ifObject() != nullptr ? frameTree->find("frame") : nullptr;
  const JsonObject* fields = frame != nullptr ? frame->ifObject() : nullptr;
  const std::string* id = fields != nullptr ? foundation::findString(*fields, "id") : nullptr;
  const std::string* loader = fields != nullptr ? foundation::findString(*fields, "loaderId") : nullptr;
  if (id == nullptr || loader == nullptr)
    return std::unexpected(dialogFailed(Kind::eventInvalid, "main-frame-invalid"));
  auto url = readFrameURL(*fields);
  if (!url) return std::unexpected(std::move(url.error()));
  return BrowserPageMainFrame{*id, *loader, std::move(*url)};
}

std::expected<std::string, Failure> Observer::readFrameURL(const JsonObject& frame) const {
  const std::string* url = boundedString(frame, "url", kDialogURLMaximumBytes);
  if (url == nullptr || !withoutNUL(*url))
    return std::unexpected(dialogFailed(Kind::eventInvalid, "frame-url-invalid"));
  std::string_view fragment;
  if (const Json* member = foundation::findMember(frame, "urlFragment")) {
    const std::string* text = member->ifString();
    if (text == nullptr || !withoutNUL(*text) || (!text->empty() && text->front() != '#') ||
        text->size() > kDialogURLMaximumBytes) {
      return std::unexpected(dialogFailed(Kind::eventInvalid, "frame-url-fragment-invalid"));
    }
    fragment = *text;
  }
  if (url->size() + fragment.size() > kDialogURLMaximumBytes) {
    return std::unexpected(dialogFailed(Kind::eventInvalid, "frame-url-oversized"));
  }
  return *url + std::string(fragment);
}

std::expected<void, Failure> Observer::drainEvents() {
  if (!channel_.subscriptionID()) {
    return std::unexpected(dialogFailed(Kind::eventInvalid, "dialog-subscription-not-ready"));
  }
  while (true) {
    auto event = channel_.dequeueEvent(*channel_.subscriptionID());
    if (!event) return std::unexpected(std::move(event.error()));
    if (!*event) return {};
    // A page held by an open dialog sends little; a flood while one stays open is no page we understand.
    if (++eventCount_ > kOpenDialogEventLimit) {
      return std::unexpected(dialogFailed(Kind::eventInvalid, "dialog-event-limit-exceeded"));
    }
    const auto& [method, parameters, hasChildSession, sourceSessionID] = **event;
    std::expected<void, Failure> applied;
    if (method == "Page.frameNavigated") {
      applied = handleFrameNavigated(parameters);
    } else if (method == "Page.navigatedWithinDocument") {
      applied = handleNavigatedWithinDocument(parameters);
    } else if (method == "Page.javascriptDialogOpening") {
      applied = handleDialogOpening(parameters, hasChildSession);
    } else if (method == "Page.javascriptDialogClosed") {
      applied = handleDialogClosed(parameters, hasChildSession);
    }
    if (!applied) return applied;
    if (!currentState_) eventCount_ = 0;
  }
}

std::expected<void, Failure> Observer::handleDialogOpening(const JsonObject& parameters, bool hasChildSession) {
  if (currentState_) {
    return std::unexpected(dialogFailed(Kind::eventInvalid, poisonedGenerationID_ == currentState_->generationID
                                                                ? "dialog-opening-before-poisoned-generation-closed"
                                                                : "dialog-opening-before-current-generation-closed"));
  }
  const std::string* url = boundedString(parameters, "url", kDialogURLMaximumBytes);
  const std::string* message = boundedString(parameters, "message", kDialogTextMaximumBytes);
  const std::string* typeText = foundation::findString(parameters, "type");
  const auto type =
      typeText != nullptr ? foundation::caseFromName<BrowserJavaScriptDialogType>(*typeText) : std::nullopt;
  const Json* handler = foundation::findMember(parameters, "hasBrowserHandler");
  // A dialog of a document in a child session, or of another document, is none the observer can answer.
  if (hasChildSession || url == nullptr || *url != sourceDocument_.url || message == nullptr || !type ||
      handler == nullptr || handler->ifBool() == nullptr) {
    return std::unexpected(dialogFailed(Kind::eventInvalid, "dialog-opening-invalid"));
  }
  std::string defaultPrompt;
  if (const std::string* given = foundation::findString(parameters, "defaultPrompt")) {
    if (given->size() > kDialogTextMaximumBytes) {
      return std::unexpected(dialogFailed(Kind::eventInvalid, "dialog-default-oversized"));
    }
    defaultPrompt = *given;
  }
  lastClosure_.reset();
  lastClosedGenerationID_.reset();
  poisonedGenerationID_.reset();
  poisonedFailure_.reset();
  currentState_ = BrowserPersistentDialogState{
      foundation::Uuid::random().lowercaseText(), sourceDocument_, *type, *message, std::move(defaultPrompt), *url};
  return {};
}

std::expected<void, Failure> Observer::handleDialogClosed(const JsonObject& parameters, bool hasChildSession) {
  const Json* result = foundation::findMember(parameters, "result");
  const std::string* userInput = boundedString(parameters, "userInput", kDialogTextMaximumBytes);
  if (hasChildSession || !currentState_ || result == nullptr || result->ifBool() == nullptr || userInput == nullptr) {
    return std::unexpected(dialogFailed(Kind::eventInvalid, "dialog-closed-invalid"));
  }
  lastClosedGenerationID_ = currentState_->generationID;
  if (awaitedClosureGenerationID_ == currentState_->generationID) {
    lastClosure_ = Closure{*result->ifBool(), *userInput};
  } else {
    lastClosure_.reset();
    awaitedClosureGenerationID_.reset();
  }
  poisonedGenerationID_.reset();
  poisonedFailure_.reset();
  currentState_.reset();
  return {};
}

std::expected<void, Failure> Observer::handleFrameNavigated(const JsonObject& parameters) {
  const Json* frame = foundation::findMember(parameters, "frame");
  const JsonObject* fields = frame != nullptr ? frame->ifObject() : nullptr;
  const std::string* id = fields != nullptr ? foundation::findString(*fields, "id") : nullptr;
  const std::string* loader = fields != nullptr ? foundation::findString(*fields, "loaderId") : nullptr;
  if (id == nullptr || loader == nullptr)
    return std::unexpected(dialogFailed(Kind::eventInvalid, "frameNavigated-invalid"));
  if (*id != sourceDocument_.frameID) return {};
  auto url = readFrameURL(*fields);
  if (!url) return std::unexpected(std::move(url.error()));
  if (currentState_ && (*loader != sourceDocument_.loaderID || *url != sourceDocument_.url)) {
    return std::unexpected(dialogFailed(Kind::sourceDocumentChanged, "source-document-changed-while-dialog-open"));
  }
  sourceDocument_ = BrowserPageMainFrame{*id, *loader, std::move(*url)};
  return {};
}

std::expected<void, Failure> Observer::handleNavigatedWithinDocument(const JsonObject& parameters) {
  const std::string* frameID = foundation::findString(parameters, "frameId");
  const std::string* url = foundation::findString(parameters, "url");
  if (frameID == nullptr || url == nullptr) {
    return std::unexpected(dialogFailed(Kind::eventInvalid, "navigatedWithinDocument-invalid"));
  }
  if (*frameID != sourceDocument_.frameID) return {};
  if (currentState_ && *url != sourceDocument_.url) {
    return std::unexpected(dialogFailed(Kind::sourceDocumentChanged, "same-document-url-changed-while-dialog-open"));
  }
  sourceDocument_.url = *url;
  return {};
}

}  // namespace browser_provider
