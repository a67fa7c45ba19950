#pragma once
// How the window model reads every fact about other applications' windows. Each interface has one
// desktop implementation and is handed to its users as an interface value. Callers call the sources
// from the main thread and consume each stream in one task.
#include <chrono>
#include <cstdint>
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/pointer_and_classification_records.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"
#include "app/windows/observation_model/window_observation_source_error.hpp"
#include "app/windows/observation_sources/observation_stream.hpp"
#include "app/windows/observation_sources/source_event_vocabulary.hpp"

namespace wayfern {

class WindowObservationSource {
 public:
  virtual ~WindowObservationSource() = default;
  // Constant for a source: the source of every fact and event it delivers.
  virtual WindowEvidenceSource evidenceSource() const = 0;
  // A stream of its own per call (two controllers may watch one window); it ends, or delivers
  // `sourceFailed`, when the source can observe no more.
  virtual boost::asio::awaitable<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>
  observe(WindowIdentity identity) = 0;
};

class ApplicationActivationSource {
 public:
  virtual ~ApplicationActivationSource() = default;
  // Fails with `frontmostApplicationUnavailable` or `invalidProcessID`.
  virtual std::expected<std::int32_t, ApplicationActivationFailure> frontmostApplicationProcessID() = 0;
  // Subscribes first, then reads the frontmost application: its failure is the call's failure; otherwise
  // the stream begins with `activated` for it. Nothing follows `sourceFailed`.
  virtual boost::asio::awaitable<
      std::expected<ObservationStream<ApplicationActivationEvent>, ApplicationActivationFailure>>
  observeActivations() = 0;
};

class DesktopSpaceChangeSource {
 public:
  virtual ~DesktopSpaceChangeSource() = default;
  virtual boost::asio::awaitable<ObservationStream<DesktopSpaceChangeEvent>> observeSpaceChanges() = 0;
};

class FocusedWindowDiscoverySource {
 public:
  virtual ~FocusedWindowDiscoverySource() = default;
  virtual boost::asio::awaitable<
      std::expected<ObservationStream<FocusedWindowDiscoveryEvent>, FocusedWindowDiscoveryFailure>>
  observeFocusedWindow(std::int32_t processID) = 0;
  // `focused` or `unavailable`; a process ID that is not positive fails with `invalidProcessID` first.
  virtual boost::asio::awaitable<std::expected<FocusedWindowDiscoveryEvent, FocusedWindowDiscoveryFailure>>
  readFocusedWindow(std::int32_t processID) = 0;
};

class OnScreenWindowOrderingSource {
 public:
  virtual ~OnScreenWindowOrderingSource() = default;
  // Unless a fresh query is required, a maximum age not greater than zero fails with
  // `nonPositiveReuseMaximumAge`, and the last snapshot is answered again while younger than it.
  virtual boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>>
  queryOnScreenOrder(std::chrono::nanoseconds maximumAge, bool requiresFreshQuery) = 0;
};

class PointerLocationSource {
 public:
  virtual ~PointerLocationSource() = default;
  virtual PointerLocationSnapshot currentPointerLocation() = 0;
};

class PrimaryPointerInteractionSource {
 public:
  virtual ~PrimaryPointerInteractionSource() = default;
  // Installs the pointer monitors on the first subscription; each stream keeps only the newest undelivered event.
  virtual std::expected<ObservationStream<PrimaryPointerInteractionEvent>, PrimaryPointerInteractionFailure>
  observeInteractions() = 0;
};

class WindowOcclusionClassificationSource {
 public:
  virtual ~WindowOcclusionClassificationSource() = default;
  // Failures are the case `unavailable`.
  virtual boost::asio::awaitable<WindowOcclusionClassification> classify(WindowIdentity identity) = 0;
};

class WindowStandardControlClassificationSource {
 public:
  virtual ~WindowStandardControlClassificationSource() = default;
  // Failures are the outcome `unavailable`.
  virtual boost::asio::awaitable<WindowStandardControlClassification> classify(WindowIdentity identity) = 0;
};

class DesktopTopologyProviding {
 public:
  virtual ~DesktopTopologyProviding() = default;
  // Main thread only.
  virtual std::expected<DesktopTopology, DisplayTopologyError> currentTopology() = 0;
};

class WindowManagedDisplayProviding {
 public:
  virtual ~WindowManagedDisplayProviding() = default;
  virtual std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplayID(WindowIdentity identity) = 0;
};

}  // namespace wayfern
