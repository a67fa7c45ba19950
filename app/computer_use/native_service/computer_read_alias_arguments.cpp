#include "app/computer_use/native_service/computer_read_alias_arguments.hpp"

#include <limits>

#include "app/computer_use/request_model/computer_argument_checks.hpp"

namespace wayfern {

std::optional<std::uint32_t> aliasRewriteWindow(const foundation::JsonObject& arguments) {
  const auto window = jsonInteger(foundation::findMember(arguments, "windowId"));
  if (!window || *window < 0 || *window > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*window);
}

std::expected<ComputerReadAliasArguments::Resolved, ComputerElementIDAliasFailure> ComputerReadAliasArguments::resolveReference(
    const std::string& reference, const ComputerToolCallScope& scope, std::uint32_t windowID) const {
  if (!isElementIDAlias(reference)) return Resolved{reference, std::nullopt};
  auto descriptor = store_.resolve(reference, scope, windowID);
  if (!descriptor) return std::unexpected(std::move(descriptor).error());
  auto resolution = resolver_(*descriptor, reference);
  if (!resolution) return std::unexpected(ComputerElementIDAliasFailure::resolutionFailed(reference, std::move(resolution).error()));
  return Resolved{resolution->elementID.rawValue(), std::move(*descriptor)};
}

std::expected<ComputerResolvedReadAliasArguments, ComputerElementIDAliasFailure> ComputerReadAliasArguments::resolveRead(
    const foundation::Json& arguments, const ComputerToolCallScope& scope) const {
  ComputerResolvedReadAliasArguments answer{arguments, {}, {}};
  const auto* object = arguments.ifObject();
  const auto window = object == nullptr || object->empty() ? std::nullopt : aliasRewriteWindow(*object);
  if (!window) return answer;
  auto rewritten = *object;
  const auto write = [&](const Resolved& resolved, const std::string& reference) {
    answer.publicElementIDs.insert_or_assign(resolved.value, reference);
    if (resolved.descriptor) answer.identityDescriptors.insert_or_assign(resolved.value, *resolved.descriptor);
  };
  if (const auto* root = foundation::findString(*object, "subtreeRootElementId")) {
    auto resolved = resolveReference(*root, scope, *window);
    if (!resolved) return std::unexpected(std::move(resolved).error());
    write(*resolved, *root);
    rewritten.insert_or_assign("subtreeRootElementId", resolved->value);
  }
  if (const auto* ids = foundation::findMember(*object, "elementIds"); ids != nullptr && ids->ifArray() != nullptr) {
    foundation::JsonArray list;
    for (const auto& item : *ids->ifArray()) {
      const auto* text = item.ifString();
      if (text == nullptr) {
        list.push_back(item);
        continue;
      }
      auto resolved = resolveReference(*text, scope, *window);
      if (!resolved) return std::unexpected(std::move(resolved).error());
      write(*resolved, *text);
      list.emplace_back(resolved->value);
    }
    rewritten.insert_or_assign("elementIds", foundation::Json(std::move(list)));
  }
  if (const auto* reads = foundation::findMember(*object, "fieldReads"); reads != nullptr && reads->ifArray() != nullptr) {
    foundation::JsonArray list;
    for (const auto& item : *reads->ifArray()) {
      const auto* read = item.ifObject();
      const auto* id = read == nullptr || read->empty() ? nullptr : foundation::findString(*read, "elementId");
      if (id == nullptr) {
        list.push_back(item);
        continue;
      }
      auto resolved = resolveReference(*id, scope, *window);
      if (!resolved) return std::unexpected(std::move(resolved).error());
      write(*resolved, *id);
      auto copy = *read;
      copy.insert_or_assign("elementId", resolved->value);
      list.emplace_back(std::move(copy));
    }
    rewritten.insert_or_assign("fieldReads", foundation::Json(std::move(list)));
  }
  answer.jsonValue = foundation::Json(std::move(rewritten));
  return answer;
}

std::expected<foundation::Json, ComputerElementIDAliasFailure> ComputerReadAliasArguments::resolveScanScroll(
    const foundation::Json& arguments, const ComputerToolCallScope& scope) const {
  const auto* object = arguments.ifObject();
  const auto window = object == nullptr ? std::nullopt : aliasRewriteWindow(*object);
  const auto* region = object == nullptr ? nullptr : foundation::findMember(*object, "region");
  const auto* regionObject = region == nullptr ? nullptr : region->ifObject();
  const auto* kind = regionObject == nullptr ? nullptr : foundation::findString(*regionObject, "kind");
  const auto* elementID = regionObject == nullptr ? nullptr : foundation::findString(*regionObject, "elementId");
  if (!window || kind == nullptr || *kind != "accessibility" || elementID == nullptr) return arguments;
  auto resolved = resolveReference(*elementID, scope, *window);
  if (!resolved) return std::unexpected(std::move(resolved).error());
  auto rewritten = *object;
  auto newRegion = *regionObject;
  newRegion.insert_or_assign("elementId", resolved->value);
  rewritten.insert_or_assign("region", foundation::Json(std::move(newRegion)));
  if (const auto* startAt = foundation::findString(*object, "startAt")) {
    auto start = resolveReference(*startAt, scope, *window);
    if (!start) return std::unexpected(std::move(start).error());
    rewritten.insert_or_assign("startAt", start->value);
  }
  return foundation::Json(std::move(rewritten));
}

std::expected<ComputerReadAliasArguments::ScanScrollStart, foundation::Json> ComputerReadAliasArguments::checkScanScrollStart(
    const foundation::Json& arguments, const ComputerToolCallScope& scope) const {
  const auto* object = arguments.ifObject();
  if (object == nullptr || !object->contains("startAt")) return ScanScrollStart{};
  const auto refused = [](std::string_view code) { return std::unexpected(foundation::Json(foundation::JsonObject{{"error", code}})); };
  const auto* startAt = foundation::findString(*object, "startAt");
  const auto window = aliasRewriteWindow(*object);
  if (startAt == nullptr || !isElementIDAlias(*startAt) || !window) return refused("startAtRequiresObservedReference");
  const auto* region = foundation::findMember(*object, "region");
  const auto* regionObject = region == nullptr ? nullptr : region->ifObject();
  const auto* regionID = regionObject == nullptr ? nullptr : foundation::findString(*regionObject, "elementId");
  if (regionID == nullptr || !isElementIDAlias(*regionID)) return refused("startAtRequiresObservedRegion");
  auto regionDescriptor = store_.resolve(*regionID, scope, *window);
  if (!regionDescriptor) return std::unexpected(regionDescriptor.error().jsonValue());
  auto startDescriptor = store_.resolve(*startAt, scope, *window);
  if (!startDescriptor) return std::unexpected(startDescriptor.error().jsonValue());
  return ScanScrollStart{std::move(*regionDescriptor), std::move(*startDescriptor)};
}

std::expected<void, ComputerElementIDAliasFailure> refreshReadAliases(ComputerElementIDAliasStore& store,
                                                                      const ComputerElementDescriptorsByID& currentDescriptors,
                                                                      const ComputerPublicElementIDs& publicElementIDs,
                                                                      const ComputerToolCallScope& scope,
                                                                      std::uint32_t windowID) {
  ComputerElementDescriptorsByID byAlias;
  for (const auto& [id, descriptor] : currentDescriptors) {
    const auto publicID = publicElementIDs.find(id);
    if (publicID == publicElementIDs.end() || !isElementIDAlias(publicID->second)) continue;
    const auto [slot, inserted] = byAlias.try_emplace(publicID->second, descriptor);
    if (!inserted) {
      if (!(slot->second == descriptor)) {
        return std::unexpected(ComputerElementIDAliasFailure::of(ComputerElementIDAliasFailure::Case::refreshRejected, publicID->second));
      }
      slot->second = descriptor;
    }
  }
  return store.refresh(byAlias, scope, windowID);
}

}  // namespace wayfern
