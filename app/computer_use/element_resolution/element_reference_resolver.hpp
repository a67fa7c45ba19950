#pragma once
// Finds the element a stored reference designates in the window's present state, or says precisely why
// not: gone, changed, not to be told apart from others, or the window not readable completely.
// MacOSComputerElementReferenceResolver tries in turn the live element kept with the reference, the
// element now at the reference's index path, and a walk of the whole window. Lenient resolution accepts
// an element whose state changed (with its new signature); exact resolution also asks an unchanged state.
//
// Every call builds its own readers and shares nothing with another call, so calls may run side by
// side. They block for the reads: call on the blocking executor, never on a strand or the main context.
#include <chrono>
#include <expected>
#include <optional>
#include <stop_token>
#include <string_view>

#include "app/computer_use/accessibility_read/requested_path_reader.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/element_resolution/window_tree_reading.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

using ComputerElementReferenceResult =
    std::expected<ComputerElementReferenceResolution, ComputerElementReferenceResolutionFailure>;

class MacOSComputerElementReferenceResolver {
 public:
  static constexpr std::chrono::seconds kElementReadBudget{5};
  static constexpr std::chrono::seconds kSearchBudget{10};

  struct Parts {
    platform::AccessibilityClient& client;
    const foundation::Clock& clock;
    platform::WindowListQueries& windows;
    const MacOSComputerWindowResolver& windowResolver;
    const MacOSComputerRequestedPathReader& pathReader;
    const MacOSComputerWindowTreeReading& treeReader;
    const MacOSComputerPageScrollDirectionSource& pageScrollDirections;
  };

  explicit MacOSComputerElementReferenceResolver(Parts parts) : parts_(parts) {}

  // `reference` (the id or alias the caller named the element by) is only copied into failures.
  ComputerElementReferenceResult resolve(const ComputerElementReferenceDescriptor& descriptor,
                                         std::string_view reference, bool exact,
                                         const std::stop_token& cancellation = {}) const;

  // The descriptor of the element the id names now, with its live element kept; `elementUnavailable`
  // when the window has no element there.
  InspectResult<ComputerElementReferenceDescriptor> describe(std::uint32_t windowID,
                                                             const ComputerAccessibilityElementID& elementID,
                                                             const std::stop_token& cancellation = {}) const;

 private:
  using Outcome = std::optional<ComputerElementReferenceResult>;  // nothing: the next strategy decides
  struct Call {
    const ComputerElementReferenceDescriptor& stored;
    std::string_view reference;
    bool exact;
    const std::stop_token& cancellation;
    std::optional<ComputerElementReferenceResolutionFailure> pendingMismatch;
  };

  Outcome resolveRetained(Call& call) const;
  Outcome resolveByPath(Call& call, std::int32_t processID) const;
  ComputerElementReferenceResult resolveBySearch(Call& call) const;
  // Success for the element with these facts, unless exact resolution finds its state changed.
  ComputerElementReferenceResult resolved(const Call& call, const ComputerAccessibilityElementID& elementID,
                                          const MacOSComputerElementFacts& facts,
                                          std::optional<ComputerRetainedElementIdentity> identity) const;
  MacOSComputerAccessibilityReader callReader(std::uint32_t windowID, std::chrono::seconds budget,
                                              const std::stop_token& cancellation) const;

  Parts parts_;
};

}  // namespace wayfern
