#include "platform/accessibility/atspi/atspi_child_selection.hpp"

#include <algorithm>
#include <array>

#include "platform/accessibility/atspi/atspi_attributes.hpp"

namespace platform {

namespace {

// AT-SPI roles (AtspiRole values) of items and of the containers that select them.
constexpr std::uint32_t kAtspiComboBoxRole = 11;
constexpr std::uint32_t kAtspiMenuItemRole = 35;
constexpr std::uint32_t kAtspiPageTabListRole = 38;
constexpr std::uint32_t kAtspiTableCellRole = 56;
constexpr std::uint32_t kAtspiTableRowRole = 90;

constexpr std::array kAtspiSelectableItemRoles{atspi_role::listItem,    kAtspiMenuItemRole, atspi_role::pageTab,
                                                kAtspiTableCellRole,     kAtspiTableRowRole, atspi_role::treeItem};
constexpr std::array kAtspiSelectingContainerRoles{atspi_role::list,      atspi_role::listBox,   atspi_role::table,
                                                   atspi_role::tree,      atspi_role::treeTable, kAtspiPageTabListRole,
                                                   kAtspiComboBoxRole};

constexpr std::string_view kAtspiSelectionInterface = "org.a11y.atspi.Selection";
constexpr std::string_view kAtspiTableInterface = "org.a11y.atspi.Table";
constexpr std::string_view kAtspiItemAccessibleInterface = "org.a11y.atspi.Accessible";

template <std::size_t N>
bool hasRoleAmong(const std::array<std::uint32_t, N>& roles, std::uint32_t role) {
  return std::ranges::find(roles, role) != roles.end();
}

AccessibilityResult<AtspiTarget> itemParentOf(AtspiClientCore& core, const AtspiTarget& target) {
  const auto parent = core.reads(target).parent();
  if (!parent) return std::unexpected(accessibilityErrorOf(parent.error(), AccessibilityError::invalidUIElement));
  return AtspiTarget{core.elementOf(target, *parent), *parent, target.timeout, std::nullopt, nullptr, target.toolkit};
}

bool selectsChildren(AtspiClientCore& core, const AtspiTarget& container) {
  if (container.object.path == kAtspiNullPath || container.object.path == kAtspiRootPath) return false;
  const auto facts = core.factsOf(container);
  return facts && hasRoleAmong(kAtspiSelectingContainerRoles, facts->role) && (facts->interfaces & atspi_interface::selection) != 0;
}

AccessibilityResult<std::int32_t> itemInt32Call(AtspiClientCore& core, const AtspiTarget& target, std::string_view interface,
                                                std::string_view method, GVariant* parameters) {
  const auto reply = core.bus->call(target.object.peer, target.object.path, interface, method, parameters, "(i)", target.timeout);
  if (!reply) return std::unexpected(accessibilityErrorOf(reply.error(), AccessibilityError::actionUnsupported));
  gint32 value = 0;
  g_variant_get(reply->get(), "(i)", &value);
  return value;
}

AccessibilityResult<bool> itemBooleanCall(AtspiClientCore& core, const AtspiTarget& target, std::string_view interface,
                                          std::string_view method, GVariant* parameters) {
  const auto reply = core.bus->call(target.object.peer, target.object.path, interface, method, parameters, "(b)", target.timeout);
  if (!reply) return std::unexpected(accessibilityErrorOf(reply.error(), AccessibilityError::actionUnsupported));
  gboolean value = FALSE;
  g_variant_get(reply->get(), "(b)", &value);
  return value != FALSE;
}

bool isShowing(AtspiClientCore& core, const AtspiTarget& target) {
  constexpr int kAtspiShowingState = 25;
  const auto states = core.reads(target).states();
  return states && states->has(kAtspiShowingState);
}

// The container that selects the item; nullopt when the element is no item of one. One call for most
// items (their parent; its facts are kept), as every element's actions are read with every inspection.
AccessibilityResult<std::optional<AtspiTarget>> containerOfItem(AtspiClientCore& core, const AtspiTarget& target,
                                                                const AtspiElementFacts& facts) {
  const std::optional<AtspiTarget> none;
  if (!hasRoleAmong(kAtspiSelectableItemRoles, facts.role)) return none;
  auto parent = itemParentOf(core, target);
  if (!parent) return std::unexpected(parent.error());
  auto container = std::move(*parent);
  // A combo box's items are the children of its popup menu.
  if (facts.role == kAtspiMenuItemRole) {
    const auto menu = core.factsOf(container);
    if (!menu || menu->role != atspi_role::menu) return none;
    auto combo = itemParentOf(core, container);
    if (!combo) return std::unexpected(combo.error());
    const auto comboFacts = core.factsOf(*combo);
    if (!comboFacts || comboFacts->role != kAtspiComboBoxRole) return none;
    container = std::move(*combo);
  }
  if (!selectsChildren(core, container)) return none;
  return std::optional(std::move(container));
}

}  // namespace

AccessibilityResult<std::vector<std::string>> atspiChildSelectionActionNames(AtspiClientCore& core, const AtspiTarget& target,
                                                                             const AtspiElementFacts& facts) {
  const auto container = containerOfItem(core, target, facts);
  if (!container) return std::unexpected(container.error());
  if (!*container) return std::vector<std::string>{};
  return std::vector<std::string>{std::string(kAtspiPickAction)};
}

std::optional<AccessibilityResult<void>> performAtspiChildSelection(AtspiClientCore& core, const AtspiTarget& target,
                                                                    const AtspiElementFacts& facts, std::string_view action) {
  using Result = AccessibilityResult<void>;
  if (action != kAtspiPickAction) return std::nullopt;
  const auto found = containerOfItem(core, target, facts);
  if (!found) return Result(std::unexpected(found.error()));
  if (!*found) return std::nullopt;
  const auto& container = **found;
  const auto index = itemInt32Call(core, target, kAtspiItemAccessibleInterface, "GetIndexInParent", nullptr);
  if (!index) return Result(std::unexpected(index.error()));
  if (*index < 0) return Result(std::unexpected(AccessibilityError::cannotComplete));
  // An item of a combo box's open menu is clicked, as a person clicks it: chosen through the combo box
  // it stays chosen, but the menu stays open and keeps the pointer and the keyboard.
  if (facts.role == kAtspiMenuItemRole && isShowing(core, target)) {
    if (auto pressed = performAtspiAction(core, target, "AXPress"); !pressed) return Result(std::unexpected(pressed.error()));
    const auto chosen = itemBooleanCall(core, container, kAtspiSelectionInterface, "IsChildSelected", g_variant_new("(i)", *index));
    if (!chosen || !*chosen) return Result(std::unexpected(AccessibilityError::failure));
    return Result();
  }
  // Chosen when the container's selection holds the item afterwards; a refusal is a failure, not the
  // "could not say in time" that counts a delivered action as done.
  const auto selected = itemBooleanCall(core, container, kAtspiSelectionInterface, "SelectChild", g_variant_new("(i)", *index));
  if (!selected) return Result(std::unexpected(selected.error()));
  if (*selected) {
    const auto holds = itemBooleanCall(core, container, kAtspiSelectionInterface, "IsChildSelected", g_variant_new("(i)", *index));
    if (holds && *holds) return Result();
  }
  const auto row = itemInt32Call(core, container, kAtspiTableInterface, "GetRowAtIndex", g_variant_new("(i)", *index));
  if (!row || *row < 0) return Result(std::unexpected(AccessibilityError::failure));
  const auto rowSelected = itemBooleanCall(core, container, kAtspiTableInterface, "AddRowSelection", g_variant_new("(i)", *row));
  if (!rowSelected || !*rowSelected) return Result(std::unexpected(AccessibilityError::failure));
  const auto rowHeld = itemBooleanCall(core, container, kAtspiTableInterface, "IsRowSelected", g_variant_new("(i)", *row));
  if (!rowHeld || !*rowHeld) return Result(std::unexpected(AccessibilityError::failure));
  return Result();
}

bool isAtspiChoosingComboBox(const AtspiElementFacts& facts) {
  return facts.role == kAtspiComboBoxRole && (facts.interfaces & atspi_interface::selection) != 0;
}

AccessibilityResult<AccessibilityValue> readAtspiComboBoxValue(AtspiClientCore& core, const AtspiTarget& target) {
  const auto reply = core.bus->call(target.object.peer, target.object.path, kAtspiSelectionInterface, "GetSelectedChild",
                                    g_variant_new("(i)", 0), "((so))", target.timeout);
  if (!reply) return std::unexpected(accessibilityErrorOf(reply.error(), AccessibilityError::noValue));
  const gchar* peer = nullptr;
  const gchar* path = nullptr;
  g_variant_get(reply->get(), "((&s&o))", &peer, &path);
  // None chosen yet: a text, so that the value reads as one that takes text.
  if (std::string_view(path) == kAtspiNullPath) return AccessibilityValue::string("");
  const auto name = core.reads(AtspiObject{peer, path}, target).name();
  if (!name) return std::unexpected(accessibilityErrorOf(name.error(), AccessibilityError::noValue));
  return AccessibilityValue::string(*name);
}

AccessibilityResult<void> writeAtspiComboBoxValue(AtspiClientCore& core, const AtspiTarget& target,
                                                  const AccessibilityValue& value) {
  const auto* wanted = value.as<std::string>();
  if (wanted == nullptr) return std::unexpected(AccessibilityError::illegalArgument);
  // The items are the children of the combo box's menu, or its own.
  auto items = core.reads(target).children();
  if (!items) return std::unexpected(accessibilityErrorOf(items.error(), AccessibilityError::invalidUIElement));
  if (items->size() == 1) {
    const AtspiTarget only{core.elementOf(target, items->front()), items->front(), target.timeout, std::nullopt, nullptr,
                           target.toolkit};
    const auto facts = core.factsOf(only);
    if (facts && facts->role == atspi_role::menu) {
      items = core.reads(only).children();
      if (!items) return std::unexpected(accessibilityErrorOf(items.error(), AccessibilityError::invalidUIElement));
    }
  }
  for (std::size_t index = 0; index < items->size(); ++index) {
    const auto name = core.reads((*items)[index], target).name();
    if (!name || *name != *wanted) continue;
    const auto chosen = itemBooleanCall(core, target, kAtspiSelectionInterface, "SelectChild",
                                        g_variant_new("(i)", static_cast<gint32>(index)));
    if (!chosen) return std::unexpected(chosen.error());
    if (!*chosen) return std::unexpected(AccessibilityError::cannotComplete);
    return {};
  }
  return std::unexpected(AccessibilityError::illegalArgument);
}

}  // namespace platform
