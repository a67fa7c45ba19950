#pragma once
// Finds the element a stored reference designates in the window's present state, or says why not.
// MacOSComputerElementReferenceResolver reads the element at the reference's own index path with the
// elements above it, describes it as a walk would, and matches that against the stored descriptor. It
// does not search the rest of the window: a distinguishable element that is not at its path is reported
// `resolutionIncomplete` (the model looks again), never `unavailable`, which only a full search could tell.
#include <chrono>
#include <expected>
#include <stop_token>
#include <string_view>

#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/element_resolution/canonical_element_resolver.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern {

using ComputerElementReferenceResult =
    std::expected<ComputerElementReferenceResolution, ComputerElementReferenceResolutionFailure>;

class MacOSComputerElementReferenceResolver {
 public:
  static constexpr std::chrono::seconds kReadBudget{5};

  MacOSComputerElementReferenceResolver(platform::AccessibilityClient& client, const foundation::Clock& clock,
                                        const MacOSComputerWindowResolver& windows,
                                        const MacOSComputerCanonicalElementResolver& paths,
                                        const MacOSComputerPageScrollDirectionSource& pageScrollDirections)
      : client_(client), clock_(clock), windows_(windows), paths_(paths), pageScrollDirections_(pageScrollDirections) {}

  // `exact` also asks the element's state to be unchanged. `reference` is only copied into failures.
  ComputerElementReferenceResult resolve(const ComputerElementReferenceDescriptor& descriptor,
                                         std::string_view reference, bool exact,
                                         const std::stop_token& cancellation = {}) const;

  // The descriptor of the element the id names now, with its live element retained.
  InspectResult<ComputerElementReferenceDescriptor> describe(std::uint32_t windowID, std::int32_t processID,
                                                             const ComputerAccessibilityElementID& elementID,
                                                             const std::stop_token& cancellation = {}) const;

 private:
  struct Described {
    ComputerElementReferenceDescriptor descriptor;
    MacOSComputerElementFacts facts;
  };
  MacOSComputerAccessibilityReader reader(std::uint32_t windowID, const std::stop_token& cancellation) const;
  InspectResult<Described> describeAtPath(std::int32_t processID, const ComputerAccessibilityElementID& elementID,
                                          const MacOSComputerAccessibilityReader& reader) const;

  platform::AccessibilityClient& client_;
  const foundation::Clock& clock_;
  const MacOSComputerWindowResolver& windows_;
  const MacOSComputerCanonicalElementResolver& paths_;
  const MacOSComputerPageScrollDirectionSource& pageScrollDirections_;
};

}  // namespace wayfern
