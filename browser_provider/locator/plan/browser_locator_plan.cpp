#include "browser_provider/locator/plan/browser_locator_plan.hpp"

#include <algorithm>
#include <initializer_list>


namespace browser_provider {

namespace {

using Validation = BrowserLocatorPlan::Validation;
using Names = std::initializer_list<std::string_view>;

Validation refused(std::string message) {
  return std::unexpected(BrowserProgramFailure::workerProtocolViolation(std::move(message)));
}

bool hasMembers(const foundation::JsonObject& object, Names names) {
  return std::ranges::all_of(names, [&](std::string_view name) { return object.contains(name); });
}

// Every name of `required` is present and every member is one of `required` or `optional`.
bool membersWithin(const foundation::JsonObject& object, Names required, Names optional) {
  if (!hasMembers(object, required)) return false;
  return std::ranges::all_of(object, [&](const auto& member) {
    return std::ranges::find(required, member.first) != required.end() ||
           std::ranges::find(optional, member.first) != optional.end();
  });
}

bool membersExactly(const foundation::JsonObject& object, Names names) {
  return object.size() == names.size() && hasMembers(object, names);
}

Validation fieldsInvalid() { return refused("locator fields invalid"); }

const foundation::Json* member(const foundation::JsonObject& object, std::string_view name) {
  return foundation::findMember(object, name);
}

Validation regexFlags(const foundation::Json* value) {
  static constexpr std::string_view kFlags = "dgimsuvy";
  const std::string* flags = value == nullptr ? nullptr : value->ifString();
  bool valid = flags != nullptr && flags->size() <= BrowserLocatorPlan::kMaximumRegexFlags;
  for (std::size_t index = 0; valid && index < flags->size(); ++index) {
    const char flag = (*flags)[index];
    valid = kFlags.find(flag) != std::string_view::npos && flags->find(flag, index + 1) == std::string::npos;
  }
  return valid ? Validation() : refused("locator regex flags invalid");
}

// Each of `names` that is present, as a node one level below `depth`.
Validation childNodes(const foundation::JsonObject& object, Names names, int depth, int& nodeCount) {
  for (std::string_view name : names) {
    const foundation::Json* child = member(object, name);
    if (child == nullptr) continue;
    if (auto valid = BrowserLocatorPlan::validatePlanNode(*child, depth + 1, nodeCount); !valid) return valid;
  }
  return {};
}

Validation framePlan(const foundation::JsonObject& node, int depth, int& nodeCount) {
  if (depth != 0) return refused("nested frame plan unavailable");
  if (!membersExactly(node, {"kind", "frames", "inner"})) return fieldsInvalid();
  const foundation::JsonArray* frames = member(node, "frames")->ifArray();
  if (frames == nullptr || frames->empty() || frames->size() > BrowserLocatorPlan::kMaximumFrames) {
    return refused("frame path invalid");
  }
  for (const foundation::Json& frame : *frames) {
    if (auto valid = BrowserLocatorPlan::validatePlanNode(frame, depth + 1, nodeCount); !valid) return valid;
  }
  return childNodes(node, {"inner"}, depth, nodeCount);
}

Validation roleNode(const foundation::JsonObject& node) {
  if (!membersWithin(node, {"kind", "role"}, {"name", "exact"})) return fieldsInvalid();
  if (auto valid = BrowserLocatorPlan::validateStringField(member(node, "role"), "role",
                                                           BrowserLocatorPlan::kMaximumRoleBytes);
      !valid) {
    return valid;
  }
  // A plain string name is taken as it is: the page compares it, whatever its length.
  if (const foundation::Json* name = member(node, "name"); name != nullptr && name->ifString() == nullptr) {
    if (auto valid = BrowserLocatorPlan::validateMatcher(name); !valid) return valid;
  }
  return BrowserLocatorPlan::validateOptionalBoolean(member(node, "exact"), "exact");
}

Validation textNode(const foundation::JsonObject& node) {
  if (!membersWithin(node, {"kind", "matcher"}, {"exact"})) return fieldsInvalid();
  if (auto valid = BrowserLocatorPlan::validateMatcher(member(node, "matcher")); !valid) return valid;
  return BrowserLocatorPlan::validateOptionalBoolean(member(node, "exact"), "exact");
}

Validation filterNode(const foundation::JsonObject& node, int depth, int& nodeCount) {
  if (!membersWithin(node, {"kind", "base"}, {"hasText", "hasNotText", "has", "hasNot", "visible"})) {
    return fieldsInvalid();
  }
  if (auto valid = childNodes(node, {"base"}, depth, nodeCount); !valid) return valid;
  for (std::string_view name : {"hasText", "hasNotText"}) {
    const foundation::Json* matcher = member(node, name);
    if (matcher == nullptr) continue;
    if (auto valid = BrowserLocatorPlan::validateMatcher(matcher); !valid) return valid;
  }
  if (auto valid = childNodes(node, {"has", "hasNot"}, depth, nodeCount); !valid) return valid;
  return BrowserLocatorPlan::validateOptionalBoolean(member(node, "visible"), "visible");
}

Validation nthNode(const foundation::JsonObject& node, int depth, int& nodeCount) {
  if (!membersExactly(node, {"kind", "base", "index"})) return fieldsInvalid();
  if (auto valid = childNodes(node, {"base"}, depth, nodeCount); !valid) return valid;
  // Signed, or unsigned within the signed range; a number with a fraction or an exponent is not an index.
  if (!integerValue(*member(node, "index"))) return refused("locator nth index invalid");
  return {};
}

}  // namespace

std::expected<BrowserLocatorPlan, BrowserProgramFailure> BrowserLocatorPlan::validated(BrowserProgramJSONValue value) {
  int nodeCount = 0;
  if (auto valid = validatePlanNode(value, 0, nodeCount); !valid) return std::unexpected(valid.error());
  return BrowserLocatorPlan{std::move(value)};
}

Validation BrowserLocatorPlan::validatePlanNode(const foundation::Json& node, int depth, int& nodeCount) {
  if (depth > kMaximumDepth) return refused("locator depth exceeded");
  ++nodeCount;
  const foundation::JsonObject* object = node.ifObject();
  const std::string* kind = node.findString("kind");
  if (nodeCount > kMaximumNodes || object == nullptr || kind == nullptr) return refused("locator plan invalid");
  if (*kind == "frame") return framePlan(*object, depth, nodeCount);
  if (*kind == "css") {
    if (!membersExactly(*object, {"kind", "selector"})) return fieldsInvalid();
    return validateStringField(member(*object, "selector"), "selector", kMaximumTextBytes);
  }
  if (*kind == "role") return roleNode(*object);
  if (*kind == "text" || *kind == "label" || *kind == "placeholder") return textNode(*object);
  if (*kind == "testId") {
    if (!membersExactly(*object, {"kind", "value"})) return fieldsInvalid();
    return validateStringField(member(*object, "value"), "testId", kMaximumTextBytes);
  }
  if (*kind == "descendant") {
    if (!membersExactly(*object, {"kind", "base", "child"})) return fieldsInvalid();
    return childNodes(*object, {"base", "child"}, depth, nodeCount);
  }
  if (*kind == "filter") return filterNode(*object, depth, nodeCount);
  if (*kind == "and" || *kind == "or") {
    if (!membersExactly(*object, {"kind", "left", "right"})) return fieldsInvalid();
    return childNodes(*object, {"left", "right"}, depth, nodeCount);
  }
  if (*kind == "nth") return nthNode(*object, depth, nodeCount);
  return refused("locator kind unavailable");
}

Validation BrowserLocatorPlan::validateStringField(const foundation::Json* value, std::string_view memberName,
                                                   std::size_t maximumBytes) {
  const std::string* text = value == nullptr ? nullptr : value->ifString();
  if (text == nullptr || text->empty() || text->size() > maximumBytes || text->contains('\0')) {
    return refused("locator " + std::string(memberName) + " invalid");
  }
  return {};
}

Validation BrowserLocatorPlan::validateMatcher(const foundation::Json* value) {
  const foundation::JsonObject* matcher = value == nullptr ? nullptr : value->ifObject();
  const std::string* kind = matcher == nullptr ? nullptr : foundation::findString(*matcher, "kind");
  if (kind == nullptr) return refused("locator matcher invalid");
  if (*kind == "string") {
    if (!membersExactly(*matcher, {"kind", "value"})) return fieldsInvalid();
    return validateStringField(member(*matcher, "value"), "matcher", kMaximumTextBytes);
  }
  if (*kind == "regex") {
    if (!membersExactly(*matcher, {"kind", "source", "flags"})) return fieldsInvalid();
    // Compiled by the page only, which reports a source it cannot read.
    if (auto valid = validateStringField(member(*matcher, "source"), "regex source", kMaximumTextBytes); !valid) {
      return valid;
    }
    return regexFlags(member(*matcher, "flags"));
  }
  return refused("locator matcher kind invalid");
}

Validation BrowserLocatorPlan::validateOptionalBoolean(const foundation::Json* value, std::string_view memberName) {
  if (value == nullptr || value->ifBool() != nullptr) return {};
  return refused("locator " + std::string(memberName) + " invalid");
}

}  // namespace browser_provider
