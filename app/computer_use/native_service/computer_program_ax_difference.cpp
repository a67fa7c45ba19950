#include "app/computer_use/native_service/computer_program_ax_difference.hpp"

#include <map>
#include <set>

namespace wayfern::ComputerProgramAXDifference {
namespace {

constexpr std::size_t kMaximumDepth = 128;

struct Node {
  std::string id;
  std::int64_t index = 0;
  std::optional<std::string> parent;
  std::int64_t depth = 0;
  foundation::Json value;
};

struct Flattened {
  std::vector<Node> nodes;
  std::set<std::string, std::less<>> seen;
};

bool flatten(const foundation::JsonArray& elements, std::size_t depth, const std::optional<std::string>& parent,
             Flattened& into) {
  if (depth > kMaximumDepth) return false;
  for (const auto& element : elements) {
    const auto* object = element.ifObject();
    const auto* id = object == nullptr ? nullptr : foundation::findString(*object, "id");
    if (id == nullptr || id->empty() || !into.seen.insert(*id).second) return false;
    foundation::JsonObject value = *object;
    std::optional<foundation::Json> children;
    if (const auto found = value.find("children"); found != value.end()) {
      children = std::move(found->second);
      value.erase(found);
    }
    const auto* given = foundation::findMember(value, "elementIndex");
    const auto* givenIndex = given == nullptr ? nullptr : given->ifInteger();
    const std::int64_t position = static_cast<std::int64_t>(into.nodes.size());
    into.nodes.push_back(Node{*id, givenIndex != nullptr && *givenIndex >= 0 ? *givenIndex : position, parent,
                              static_cast<std::int64_t>(depth), foundation::Json(std::move(value))});
    if (children) {
      const auto* array = children->ifArray();
      if (array == nullptr || !flatten(*array, depth + 1, *id, into)) return false;
    }
  }
  return true;
}

std::optional<std::vector<Node>> flattened(const foundation::JsonObject& observation) {
  const auto* elements = foundation::findMember(observation, "elements");
  const auto* array = elements == nullptr ? nullptr : elements->ifArray();
  if (array == nullptr) return std::nullopt;
  Flattened result;
  if (!flatten(*array, 0, std::nullopt, result)) return std::nullopt;
  return std::move(result.nodes);
}

bool isTrue(const foundation::Json* value) { return value != nullptr && value->ifBool() != nullptr && *value->ifBool(); }

bool sameShapeOutsideElements(const foundation::JsonObject& a, const foundation::JsonObject& b) {
  auto left = a;
  auto right = b;
  left.erase("elements");
  right.erase("elements");
  return left == right;
}

}  // namespace

std::optional<std::string> summary(const foundation::Json& previous, const foundation::Json& current, std::uint32_t windowID,
                                   const NodeRenderer& renderNode) {
  const auto* before = previous.ifObject();
  const auto* after = current.ifObject();
  if (before == nullptr || after == nullptr || !sameShapeOutsideElements(*before, *after)) return std::nullopt;
  auto previousNodes = flattened(*before);
  auto currentNodes = flattened(*after);
  if (!previousNodes || !currentNodes) return std::nullopt;

  std::map<std::string_view, const Node*, std::less<>> previousByID;
  for (const auto& node : *previousNodes) previousByID.emplace(node.id, &node);
  std::map<std::string_view, const Node*, std::less<>> currentByID;
  for (const auto& node : *currentNodes) currentByID.emplace(node.id, &node);

  std::map<std::string_view, char, std::less<>> marks;
  for (const auto& node : *currentNodes) {
    const auto found = previousByID.find(node.id);
    if (found == previousByID.end()) {
      marks.emplace(node.id, '+');
    } else {
      const Node& old = *found->second;
      if (!(node.value == old.value && node.index == old.index && node.parent == old.parent && node.depth == old.depth)) {
        marks.emplace(node.id, '~');
      }
    }
  }
  std::vector<std::int64_t> removed;
  for (const auto& node : *previousNodes) {
    if (!currentByID.contains(node.id)) removed.push_back(node.index);
  }
  bool partial = isTrue(foundation::findMember(*before, "truncated")) || isTrue(foundation::findMember(*after, "truncated"));
  for (const auto* nodes : {&*previousNodes, &*currentNodes}) {
    for (const auto& node : *nodes) partial = partial || isTrue(node.value.find("childrenTruncated"));
  }
  if (partial && !removed.empty()) return std::nullopt;

  const std::string window = "Window " + std::to_string(windowID);
  if (marks.empty() && removed.empty()) {
    return window + " \xC2\xB7 AX " +
           (partial ? "observed coverage unchanged; unobserved content remains unknown" : "unchanged from last emitted state") + ".";
  }
  std::vector<std::string> lines{window + " \xC2\xB7 AX changes (~ updated / + added; numbers are current element indexes)."};
  if (partial) lines.emplace_back("Partial coverage: + means newly observed; unobserved content remains unknown.");
  if (!removed.empty()) {
    std::string line = "Removed previous element indexes: ";
    for (std::size_t position = 0; position < removed.size(); ++position) {
      line += (position ? ", " : "") + std::to_string(removed[position]);
    }
    lines.push_back(std::move(line));
  }
  std::set<std::string_view, std::less<>> shown;
  for (const auto& [id, mark] : marks) {
    shown.insert(id);
    for (auto parent = currentByID.at(id)->parent; parent;) {
      const auto found = currentByID.find(*parent);
      if (found == currentByID.end() || !shown.insert(found->first).second) break;
      parent = found->second->parent;
    }
  }
  for (const auto& node : *currentNodes) {
    if (!shown.contains(node.id)) continue;
    std::string text;
    const auto rendered = renderNode(node.value, node.depth, node.index);
    for (std::size_t position = 0; position < rendered.size(); ++position) text += (position ? "\n" : "") + rendered[position];
    const auto mark = marks.find(node.id);
    lines.push_back(std::string(1, mark == marks.end() ? ' ' : mark->second) + text);
  }
  std::string joined;
  for (std::size_t position = 0; position < lines.size(); ++position) joined += (position ? "\n" : "") + lines[position];
  return joined;
}

}  // namespace wayfern::ComputerProgramAXDifference
