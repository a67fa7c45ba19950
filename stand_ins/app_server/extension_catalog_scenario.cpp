// Reading a scenario's "extensions" member.
#include <stdexcept>
#include <string>

#include "stand_ins/app_server/extension_catalog_behaviour.hpp"
#include "stand_ins/app_server/scripted_plugins.hpp"

namespace stand_in {
namespace {

using foundation::Json;

[[noreturn]] void extensionsInvalid(const std::string& what) {
  throw std::invalid_argument("extensions: " + what);
}

const Json& extensionObjects(const Json& value, const std::string& name) {
  if (value.ifArray() == nullptr) extensionsInvalid(name + " must be an array of objects");
  for (const Json& element : *value.ifArray()) {
    if (element.ifObject() == nullptr) extensionsInvalid(name + " must be an array of objects");
  }
  return value;
}

std::string requiredExtensionText(const Json& object, const std::string& name, const std::string& where) {
  const auto* text = object.findString(name);
  if (text == nullptr) extensionsInvalid(where + "." + name + " must be a text");
  return *text;
}

}  // namespace

ExtensionCatalogBehaviour parseExtensionCatalogBehaviour(const Json& value) {
  if (value.ifObject() == nullptr) extensionsInvalid("must be an object");
  ExtensionCatalogBehaviour behaviour;
  for (const auto& [name, member] : *value.ifObject()) {
    if (name == "skills") {
      behaviour.skills = extensionObjects(member, name);
      for (const Json& skill : *member.ifArray()) requiredExtensionText(skill, "path", name);
    } else if (name == "effectiveEnabled") {
      if (member.ifObject() == nullptr) extensionsInvalid("effectiveEnabled must map paths to booleans");
      for (const auto& [path, state] : *member.ifObject()) {
        if (state.ifBool() == nullptr) extensionsInvalid("effectiveEnabled must map paths to booleans");
        behaviour.effectiveEnabled[path] = *state.ifBool();
      }
    } else if (name == "mcpServers") {
      behaviour.mcpServers = extensionObjects(member, name);
    } else if (name == "pageSize") {
      if (member.ifInteger() == nullptr || *member.ifInteger() <= 0) extensionsInvalid("pageSize must be a positive integer");
      behaviour.pageSize = *member.ifInteger();
    } else if (name == "authorizationUrl") {
      if (member.ifString() == nullptr) extensionsInvalid("authorizationUrl must be a text");
      behaviour.authorizationUrl = *member.ifString();
    } else if (name == "resources") {
      for (const Json& resource : *extensionObjects(member, name).ifArray()) {
        const Json* contents = resource.find("contents");
        if (contents == nullptr) extensionsInvalid("resources[].contents is missing");
        extensionObjects(*contents, "resources[].contents");
        behaviour.resources.push_back({requiredExtensionText(resource, "server", name), requiredExtensionText(resource, "uri", name), *contents});
      }
    } else if (name == "pluginAnswers") {
      if (member.ifObject() == nullptr) extensionsInvalid("pluginAnswers must map methods to results");
      for (const auto& [method, result] : *member.ifObject()) behaviour.pluginAnswers[method] = result;
    } else if (name == "plugins") {
      ScriptedPlugins::fromScenario(member);
      behaviour.plugins = member;
    } else {
      extensionsInvalid("unknown member " + name);
    }
  }
  return behaviour;
}

}  // namespace stand_in
