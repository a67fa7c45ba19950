#pragma once
// Aliases in the arguments of a read or a scan-scroll rewritten into the element ids the elements have
// now, with what the program called each id; and the aliases renewed after the read saw the elements.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/computer_use/native_service/computer_element_id_alias_store.hpp"
#include "app/computer_use/native_service/computer_public_element_ids.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// Finds the element a stored reference designates now, without requiring an unchanged state.
using ComputerElementReferenceResolver =
    std::function<std::expected<ComputerElementReferenceResolution, ComputerElementReferenceResolutionFailure>(
        const ComputerElementReferenceDescriptor& descriptor, std::string_view reference)>;

struct ComputerResolvedReadAliasArguments {
  foundation::Json jsonValue;                   // the arguments with every alias replaced
  ComputerElementDescriptorsByID identityDescriptors;  // written id -> the alias's stored descriptor
  ComputerPublicElementIDs publicElementIDs;    // written id -> the text the program used
};

class ComputerReadAliasArguments {
 public:
  ComputerReadAliasArguments(const ComputerElementIDAliasStore& store, ComputerElementReferenceResolver resolver)
      : store_(store), resolver_(std::move(resolver)) {}

  // "subtreeRootElementId", then "elementIds", then the "elementId" of each field read; the first alias
  // that does not resolve is the answer and nothing is rewritten. Arguments without a usable window
  // come back unchanged, for the request decoder to refuse.
  std::expected<ComputerResolvedReadAliasArguments, ComputerElementIDAliasFailure> resolveRead(
      const foundation::Json& arguments, const ComputerToolCallScope& scope) const;
  // Before a scan starts at an element: "startAt" must be an alias of an observed element and the region
  // an alias too; both are looked up (not resolved). The answer is the failed call's object, or the two
  // stored descriptors (region, start), both absent without "startAt".
  struct ScanScrollStart {
    std::optional<ComputerElementReferenceDescriptor> region;
    std::optional<ComputerElementReferenceDescriptor> start;
  };
  std::expected<ScanScrollStart, foundation::Json> checkScanScrollStart(const foundation::Json& arguments,
                                                                        const ComputerToolCallScope& scope) const;
  // The accessibility region's "elementId", then "startAt".
  std::expected<foundation::Json, ComputerElementIDAliasFailure> resolveScanScroll(const foundation::Json& arguments,
                                                                                   const ComputerToolCallScope& scope) const;

 private:
  struct Resolved {
    std::string value;
    std::optional<ComputerElementReferenceDescriptor> descriptor;
  };
  std::expected<Resolved, ComputerElementIDAliasFailure> resolveReference(const std::string& reference,
                                                                          const ComputerToolCallScope& scope,
                                                                          std::uint32_t windowID) const;

  const ComputerElementIDAliasStore& store_;
  ComputerElementReferenceResolver resolver_;
};

// The aliases the program used renewed with the descriptors the read observed; one alias reached from
// two ids with unequal descriptors is refused.
std::expected<void, ComputerElementIDAliasFailure> refreshReadAliases(ComputerElementIDAliasStore& store,
                                                                      const ComputerElementDescriptorsByID& currentDescriptors,
                                                                      const ComputerPublicElementIDs& publicElementIDs,
                                                                      const ComputerToolCallScope& scope,
                                                                      std::uint32_t windowID);

// The window number of arguments the alias rewrite may touch: an integer from 0 to 4,294,967,295.
std::optional<std::uint32_t> aliasRewriteWindow(const foundation::JsonObject& arguments);

}  // namespace wayfern
