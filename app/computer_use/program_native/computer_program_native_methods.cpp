#include "app/computer_use/program_native/computer_program_native_methods.hpp"

#include <algorithm>
#include <type_traits>

#include "app/computer_use/program_native/computer_program_app_window_selection.hpp"
#include "app/computer_use/program_native/computer_program_element_requests.hpp"
#include "app/computer_use/program_native/computer_program_image_output.hpp"
#include "app/computer_use/program_native/computer_program_native_requests.hpp"
#include "app/computer_use/program_native/computer_program_native_router.hpp"
#include "app/computer_use/program_native/computer_program_wait_condition.hpp"

namespace wayfern {

namespace {

using Result = boost::asio::awaitable<ComputerProgramNativeResult>;
using Context = ComputerProgramNativeCallContext;
using Router = ComputerProgramNativeRouter;
using PassThrough = ComputerProgramPassThroughArguments;
using Operation = ComputerProgramServiceOperation;

template <class Request>
using Handler = Result (*)(Router&, Request, const Context&);

// The request model's own requests refuse with their decoding failures.
template <class Failure>
ComputerProgramNativeResult refusal(Failure failure) {
  if constexpr (std::is_same_v<Failure, ComputerProgramNativeResult>) {
    return failure;
  } else {
    return ComputerProgramNativeResult::failureWithValue(failure.jsonValue());
  }
}

template <class Request, Handler<Request> handler>
Result decodedThen(Router& router, foundation::Json arguments, const Context& context) {
  auto request = Request::decode(std::move(arguments));
  if (!request) co_return refusal(std::move(request).error());
  auto running = handler(router, std::move(*request), context);
  co_return co_await std::move(running);
}

template <class Request, Handler<Request> handler>
constexpr ComputerProgramNativeMethod method(std::string_view name, ComputerProgramNativeMethodTraits traits) {
  return {name, traits, &decodedThen<Request, handler>};
}

// The handlers: each takes its decoded request.

Result inspect(Router& router, PassThrough request, const Context& context) {
  return router.parts().services.observeAccessibility(std::move(request.arguments), context, std::nullopt);
}
Result windowGeometry(Router& router, ComputerProgramWindowGeometryRequest request, const Context& context) {
  return router.windowGeometry(request, context);
}
Result waitFor(Router& router, PassThrough request, const Context& context) {
  return waitForComputerProgramCondition(std::move(request.arguments), context, router.parts().services, router.parts().clock);
}
Result accessibilityState(Router& router, PassThrough request, const Context& context) {
  return router.accessibilityState(std::move(request.arguments), context);
}
Result screenshot(Router& router, PassThrough request, const Context& context) {
  return router.twoChannelObservation(ComputerProgramObservationChannel::screenshot, std::move(request.arguments), context);
}
Result accessibilityAndScreenshot(Router& router, PassThrough request, const Context& context) {
  return router.twoChannelObservation(ComputerProgramObservationChannel::accessibility, std::move(request.arguments), context);
}
Result captureScreenshot(Router& router, PassThrough request, const Context& context) {
  return router.parts().services.captureForProgram(std::move(request.arguments), false, context);
}
Result recognizeText(Router& router, PassThrough request, const Context& context) {
  return router.parts().services.captureForProgram(std::move(request.arguments), true, context);
}
Result scrollElement(Router& router, ComputerProgramElementScrollRequest request, const Context& context) {
  return scrollComputerProgramElement(std::move(request), context, router);
}
Result clickElement(Router& router, ComputerProgramElementClickRequest request, const Context& context) {
  return clickComputerProgramElement(std::move(request), context, router);
}
Result pointer(Router& router, ComputerPointerRequest request, const Context& context) {
  return router.deliverPointerRequest(std::move(request), context);
}
Result accessibility(Router& router, PassThrough request, const Context& context) {
  return router.parts().services.runAccessibilityBatch(std::move(request.arguments), context);
}
Result keyboard(Router& router, ComputerKeyboardRequest request, const Context& context) {
  return router.deliverKeyboard(std::move(request), context);
}
Result resolveApplication(Router& router, ComputerProgramApplicationIdentityRequest request, const Context&) {
  return router.resolveApplication(std::move(request));
}
Result resolveAppWindow(Router& router, ComputerProgramAppWindowRequest request, const Context& context) {
  return selectComputerProgramAppWindow(std::move(request), context, router);
}
Result describe(Router& router, ComputerProgramDescribeRequest request, const Context& context) {
  foundation::JsonObject images{{"images", foundation::JsonArray{foundation::JsonObject{{"windowId", std::move(request.windowID)}}}},
                         {"prompt", std::move(request.prompt)}};
  if (request.computerUse) images["computerUse"] = std::move(*request.computerUse);
  return router.projectedOperation(Operation::describeImages, std::move(images), context, false);
}
template <Operation operation>
Result serviceOperation(Router& router, PassThrough request, const Context& context) {
  return router.projectedOperation(operation, std::move(request.arguments), context, false);
}
// A region read that can scroll is an action.
Result readRegion(Router& router, PassThrough request, const Context& context) {
  const bool isAction = computerProgramRegionReadIsAction(request.arguments);
  return router.projectedOperation(Operation::readRegion, std::move(request.arguments), context, isAction);
}
Result readImage(Router& router, PassThrough request, const Context& context) {
  return ComputerProgramImageOutput::readImage(std::move(request.arguments), router.parts().blocking, context);
}
Result emitImage(Router&, PassThrough request, const Context& context) {
  return ComputerProgramImageOutput::emitImage(std::move(request.arguments), context);
}

using Observation = ComputerProgramNativeObservation;
constexpr ComputerProgramNativeMethodTraits kPlain{};
constexpr ComputerProgramNativeMethodTraits kListing{.selfTarget = ComputerProgramSelfTargetPolicy::allowed};
constexpr ComputerProgramNativeMethodTraits kObservation{.observation = Observation::always};
constexpr ComputerProgramNativeMethodTraits kAccessibilityObservation{.readsAccessibility = true, .observation = Observation::always};
constexpr ComputerProgramNativeMethodTraits kAction{.isAction = true};

constexpr ComputerProgramNativeMethod kMethods[] = {
    method<PassThrough, inspect>("inspect", kAccessibilityObservation),
    method<ComputerProgramWindowGeometryRequest, windowGeometry>("getWindowGeometry", kListing),
    method<PassThrough, waitFor>("waitFor", {.readsAccessibility = true, .observation = Observation::whenPerformed}),
    method<PassThrough, accessibilityState>("getAXState", kAccessibilityObservation),
    method<PassThrough, screenshot>("getScreenshot", kAccessibilityObservation),
    method<PassThrough, accessibilityAndScreenshot>("getAXStateAndScreenshot", kAccessibilityObservation),
    method<PassThrough, captureScreenshot>("captureScreenshot", kObservation),
    method<PassThrough, recognizeText>("ocr", kObservation),
    method<ComputerProgramElementScrollRequest, scrollElement>("scrollElement", kAction),
    method<ComputerProgramElementClickRequest, clickElement>("clickElement", kAction),
    method<ComputerPointerRequest, pointer>("pointer", kAction),
    method<PassThrough, accessibility>("accessibility", kAction),
    method<ComputerKeyboardRequest, keyboard>("keyboard", kAction),
    method<ComputerProgramApplicationIdentityRequest, resolveApplication>("resolveApplication", kPlain),
    method<ComputerProgramAppWindowRequest, resolveAppWindow>("resolveAppWindow", kPlain),
    method<ComputerProgramDescribeRequest, describe>("describe", kObservation),
    method<PassThrough, serviceOperation<Operation::listApplications>>("listApplications", kListing),
    method<PassThrough, serviceOperation<Operation::listWindows>>("listWindows", kListing),
    method<PassThrough, serviceOperation<Operation::relatedWindows>>("relatedWindows", kPlain),
    method<PassThrough, serviceOperation<Operation::read>>("read", kAccessibilityObservation),
    method<PassThrough, serviceOperation<Operation::describeImages>>("describeImages", kPlain),
    method<PassThrough, readRegion>("readRegion", {.isAction = true, .readsAccessibility = true, .observation = Observation::always}),
    method<PassThrough, readImage>("readImage", kPlain),
    method<PassThrough, emitImage>("emitImage", kPlain),
};

}  // namespace

const ComputerProgramNativeMethod* findComputerProgramNativeMethod(std::string_view name) {
  const auto* found = std::find_if(std::begin(kMethods), std::end(kMethods), [name](const auto& entry) { return entry.name == name; });
  return found != std::end(kMethods) ? found : nullptr;
}

}  // namespace wayfern
