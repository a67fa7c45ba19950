#include "app/conversation/attachment_values/conversation_link_context_menu_request.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace wayfern {
namespace {

using RequestFailure = ConversationLinkContextMenuRequestFailure;

constexpr std::array<std::string_view, 5> kLinkMenuMembers{"clientX", "clientY", "generation", "kind", "url"};
constexpr std::size_t kLinkMenuURLMaximumBytes = 8192;
constexpr double kLinkMenuMaximumPosition = 1'000'000;

std::optional<double> linkMenuPosition(const foundation::Json& value) {
  double position = 0;
  if (const auto* integer = value.ifInteger()) {
    position = static_cast<double>(*integer);
  } else if (const auto* unsignedInteger = value.ifUnsignedInteger()) {
    position = static_cast<double>(*unsignedInteger);
  } else if (const auto* number = value.ifNumber()) {
    position = *number;
  } else {
    return std::nullopt;  // booleans and everything else
  }
  if (!std::isfinite(position) || position < 0 || position > kLinkMenuMaximumPosition) return std::nullopt;
  return position;
}

}  // namespace

std::expected<ConversationLinkContextMenuRequest, ConversationLinkContextMenuRequestFailure>
ConversationLinkContextMenuRequest::parse(const foundation::Json& body) {
  const auto* object = body.ifObject();
  if (object == nullptr || object->size() != kLinkMenuMembers.size()) return std::unexpected(RequestFailure::invalidShape);
  auto member = object->begin();
  for (const std::string_view name : kLinkMenuMembers) {  // both in name order
    if (member++->first != name) return std::unexpected(RequestFailure::invalidShape);
  }
  const std::string* kind = body.findString("kind");
  if (kind == nullptr || *kind != "linkContextMenu") return std::unexpected(RequestFailure::invalidShape);

  const std::string* generationText = body.findString("generation");
  const auto generation = generationText ? foundation::Uuid::parse(*generationText) : std::nullopt;
  if (!generation || (*generationText != generation->text() && *generationText != generation->lowercaseText())) {
    return std::unexpected(RequestFailure::invalidGeneration);
  }
  const std::string* url = body.findString("url");
  if (url == nullptr || url->empty() || url->size() > kLinkMenuURLMaximumBytes) {
    return std::unexpected(RequestFailure::invalidURL);
  }
  const auto clientX = linkMenuPosition(*body.find("clientX"));
  const auto clientY = linkMenuPosition(*body.find("clientY"));
  if (!clientX || !clientY) return std::unexpected(RequestFailure::invalidLocation);
  return ConversationLinkContextMenuRequest{*generation, *url, *clientX, *clientY};
}

}  // namespace wayfern
