#include "browser_provider/locator/element_objects/element_object_instance.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using Step = ElementObjectStep;

}  // namespace

ElementObjectInstance fillElementObjects() {
  using Kind = BrowserPageFillFailureKind;
  return {
      .failureCase = Failure::Case::pageFillFailed,
      .failure =
          [](Step step, std::string evidence) {
            const auto kind = step == Step::focus     ? Kind::focusDispatchFailed
                              : step == Step::release ? Kind::objectCleanupFailed
                                                      : Kind::controlObservationInvalid;
            return Failure::pageFillFailed(kind, std::move(evidence), false);
          },
      .focusResponseEvidence = "fill focus response invalid",
      .supportsFrameScope = true,
      .releaseAfterAction =
          [](std::string evidence, bool inputDispatched) {
            return Failure::pageFillFailed(Kind::objectCleanupFailed, std::move(evidence), inputDispatched);
          },
  };
}

ElementObjectInstance pressElementObjects() {
  using Kind = BrowserPagePressFailureKind;
  return {
      .failureCase = Failure::Case::pagePressFailed,
      .failure =
          [](Step step, std::string evidence) {
            const auto kind = step == Step::focus     ? Kind::focusDispatchFailed
                              : step == Step::release ? Kind::objectCleanupFailed
                                                      : Kind::focusVerificationFailed;
            return Failure::pagePressFailed(kind, std::move(evidence), false, false);
          },
      .focusResponseEvidence = "element focus response invalid",
      .supportsFrameScope = true,
      .releaseAfterAction = nullptr,
  };
}

ElementObjectInstance selectElementObjects() {
  using Kind = BrowserPageSelectFailureKind;
  return {
      .failureCase = Failure::Case::pageSelectFailed,
      .failure =
          [](Step step, std::string evidence) {
            const auto kind = step == Step::release ? Kind::objectCleanupFailed : Kind::controlObservationInvalid;
            return Failure::pageSelectFailed(kind, std::move(evidence), false, false, false);
          },
      .focusResponseEvidence = "element focus response invalid",
      .supportsFrameScope = true,
      .releaseAfterAction =
          [](std::string evidence, bool) {
            return Failure::pageSelectFailed(Kind::objectCleanupFailed, std::move(evidence), true, true, true);
          },
  };
}

ElementObjectInstance scrollElementObjects(ScrollDispatchFlags flags) {
  using Kind = BrowserPageScrollFailureKind;
  return {
      .failureCase = Failure::Case::pageScrollFailed,
      .failure =
          [flags](Step step, std::string evidence) {
            const auto kind = step == Step::release ? Kind::objectCleanupFailed : Kind::geometryInvalid;
            return Failure::pageScrollFailed(kind, std::move(evidence), flags.pageMayHaveScrolled,
                                             flags.pointerMoveDispatched, flags.wheelDispatched);
          },
      .focusResponseEvidence = "element focus response invalid",
      .supportsFrameScope = false,
      .releaseAfterAction =
          [flags](std::string evidence, bool) {
            return Failure::pageScrollFailed(Kind::objectCleanupFailed, std::move(evidence), flags.pageMayHaveScrolled,
                                             flags.pointerMoveDispatched, flags.wheelDispatched);
          },
  };
}

ElementObjectInstance clickElementObjects(bool scrolled) {
  using Kind = BrowserPageClickFailureKind;
  return {
      .failureCase = Failure::Case::pageClickFailed,
      .failure =
          [scrolled](Step step, std::string evidence) {
            const auto kind = step == Step::release ? Kind::objectCleanupFailed : Kind::geometryInvalid;
            return Failure::pageClickFailed(kind, std::move(evidence), scrolled, false);
          },
      .focusResponseEvidence = "element focus response invalid",
      .supportsFrameScope = true,
      .releaseAfterAction = nullptr,
  };
}

}  // namespace browser_provider
