#pragma once
// The one way both classifiers reach a window: this application's own windows through the toolkit on the
// main executor, any other through its accessibility element with the classifier's blocking calls on
// its lane. Resumes on the caller's executor.
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"
#include "app/windows/window_classification/own_window_classification.hpp"
#include "app/windows/window_classification/window_classification_dependencies.hpp"

namespace wayfern {

template <class Result>
using OwnWindowClassifier = Result (*)(const std::optional<platform::OwnWindowDescription>&, WindowIdentity);
template <class Result>
using WindowElementClassifier = Result (*)(platform::AccessibilityClient&, const AXWindowElementLocator&,
                                           WindowIdentity);

// `dependencies` outlives the call (the classifier holding them does).
template <class Result>
boost::asio::awaitable<Result> classifyWindow(const WindowClassificationDependencies& dependencies,
                                              WindowIdentity identity, OwnWindowClassifier<Result> fromOwnWindow,
                                              WindowElementClassifier<Result> fromElement) {
  if (identity.processID == dependencies.ownProcessID) {
    auto describing = describeOwnWindow(dependencies.mainExecutor, dependencies.ownWindows, identity.windowID);
    co_return fromOwnWindow(co_await std::move(describing), identity);
  }
  auto classifying = callOnLane<Result>(
      *dependencies.lane, [&client = dependencies.accessibility, identity, fromElement] {
        return fromElement(client, AXWindowElementLocator(client), identity);
      });
  co_return co_await std::move(classifying);
}

}  // namespace wayfern
