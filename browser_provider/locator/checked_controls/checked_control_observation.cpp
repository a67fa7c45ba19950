#include "browser_provider/locator/checked_controls/checked_control_observation.hpp"

#include <exception>

#include "browser_provider/locator/frame_scope/verification/browser_locator_frame_verification.hpp"
#include "browser_provider/locator/page_scripts/checked/checked_control_script.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Kind = BrowserPageSetCheckedFailureKind;
using Step = ElementObjectStep;

constexpr std::string_view kTopLevelTest = "view === view.top";
constexpr std::string_view kFrameDocumentTest = "element.ownerDocument === document";
constexpr std::string_view kFrameWrapperStart =
    "function (role) {\n"
    "  const element = this;\n"
    "  if (element.ownerDocument !== document) throw new Error(\"frame-document-mismatch\");\n"
    "  return (";
constexpr std::string_view kFrameWrapperEnd = ").call(element, role);\n}";

Failure setCheckedFailure(Kind kind, std::string evidence) {
  return Failure::pageSetCheckedFailed(kind, std::move(evidence), false, false);
}

// Every object failure of a setChecked reading: nothing was dispatched, nothing scrolled.
ElementObjectInstance checkedControlObjects() {
  return {
      .failureCase = Failure::Case::pageSetCheckedFailed,
      .failure =
          [](Step step, std::string evidence) {
            const auto kind = step == Step::release        ? Kind::objectCleanupFailed
                              : step == Step::scriptResult ? Kind::unsupportedElement
                                                           : Kind::controlObservationInvalid;
            return setCheckedFailure(kind, std::move(evidence));
          },
      .focusResponseEvidence = {},
      .supportsFrameScope = true,
      .releaseAfterAction = nullptr,
  };
}

std::string lowerCase(std::string text) {
  for (auto& character : text) {
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  }
  return text;
}

const bool* boolMember(const foundation::JsonObject& object, std::string_view name) {
  const auto found = object.find(name);
  return found != object.end() ? found->second.ifBool() : nullptr;
}

std::expected<BrowserPageCheckedControlBinding, Failure> readControl(CorvaneZurireviDebuggerPageSession& session,
                                                                     const BrowserPageLocatedElement& element,
                                                                     const ElementObject& object) {
  // The text is adapted here already; the primitive's own frame rewrite finds nothing left to change in it.
  const auto script = checkedControlScriptFor(object.frameScoped);
  auto answer = callElementScript(session, object, {script, foundation::Json(lowerCase(element.role)), false});
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (element.frameScope) {
    if (auto live = resolveTargetFrame(session, *element.frameScope); !live) {
      return std::unexpected(std::move(live.error()));
    }
  }
  return parseCheckedControlObservation(*answer);
}

}  // namespace

std::string checkedControlScriptFor(bool frameScoped) {
  std::string script(checkedControlScript());
  if (!frameScoped) return script;
  for (auto at = script.find(kTopLevelTest); at != std::string::npos;
       at = script.find(kTopLevelTest, at + kFrameDocumentTest.size())) {
    script.replace(at, kTopLevelTest.size(), kFrameDocumentTest);
  }
  return std::string(kFrameWrapperStart) + script + std::string(kFrameWrapperEnd);
}

std::expected<ElementObject, Failure> resolveCheckedControlObject(
    CorvaneZurireviDebuggerPageSession& session, std::int64_t backendNodeID,
    const std::optional<BrowserLocatorFrameScope>& scope) {
  return resolveElementObject(session, checkedControlObjects(), backendNodeID, scope);
}

std::expected<BrowserPageCheckedControlBinding, Failure> parseCheckedControlObservation(
    const BrowserProgramJSONValue& answer) {
  const auto unsupported = std::unexpected(
      setCheckedFailure(Kind::unsupportedElement, "role locator does not resolve to a checked control"));
  auto value = readCallFunctionValue(checkedControlObjects(), answer, "checked control");
  if (!value) return unsupported;
  const auto* supported = boolMember(*value, "supported");
  const auto kindName = value->find("kind");
  const auto kind = kindName != value->end() && kindName->second.ifString() != nullptr
                        ? foundation::caseFromName<BrowserPageCheckedControlKind>(*kindName->second.ifString())
                        : std::nullopt;
  const auto rawName = value->find("rawChecked");
  const auto* raw = rawName != value->end() ? rawName->second.ifString() : nullptr;
  const auto* checked = boolMember(*value, "checked");
  const auto* indeterminate = boolMember(*value, "nativeIndeterminate");
  const auto* disabled = boolMember(*value, "disabled");
  const auto* visible = boolMember(*value, "visible");
  if (supported == nullptr || !*supported || !kind || raw == nullptr ||
      (*raw != "true" && *raw != "false" && *raw != "mixed") || checked == nullptr || indeterminate == nullptr ||
      disabled == nullptr || visible == nullptr) {
    return unsupported;
  }
  return BrowserPageCheckedControlBinding{*kind, *checked, *raw, *indeterminate, *disabled, *visible};
}

std::optional<Failure> releaseCheckedControlObject(CorvaneZurireviDebuggerPageSession& session,
                                                   const ElementObject& object) {
  return releaseElementObject(session, checkedControlObjects(), object);
}

std::expected<BrowserPageCheckedControlBinding, Failure> observeCheckedControl(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageLocatedElement& element) {
  auto object = resolveCheckedControlObject(session, element.backendDOMNodeID, element.frameScope);
  if (!object) return std::unexpected(std::move(object.error()));
  std::expected<BrowserPageCheckedControlBinding, Failure> control;
  try {
    control = readControl(session, element, *object);
  } catch (const std::exception&) {
    control = std::unexpected(
        setCheckedFailure(Kind::controlObservationInvalid, "unexpected checked control observation failure"));
  }
  return mergeObservationRelease(std::move(control), releaseCheckedControlObject(session, *object));
}

}  // namespace browser_provider
