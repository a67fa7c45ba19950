#include "platform/accessibility/atspi/atspi_names.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <span>
#include <vector>

#include "platform/accessibility/atspi/atspi_read_ahead.hpp"
#include "platform/accessibility/atspi/atspi_replies.hpp"
#include "platform/accessibility/atspi/atspi_screen_extents.hpp"

namespace platform {

namespace {

constexpr std::string_view kLabelReadInterface = "org.a11y.atspi.Accessible";
constexpr std::array<std::string_view, 4> kToolkitPrefixes{"Gtk", "Gdk", "Adw", "Hdy"};
constexpr std::string_view kGjsPrefix = "Gjs_";
constexpr std::array<std::uint32_t, 13> kLabelledRoles{
    atspi_role::text,   atspi_role::entry,  atspi_role::passwordText, atspi_role::comboBox,  atspi_role::spinButton,
    atspi_role::slider, atspi_role::list,   atspi_role::listBox,      atspi_role::table,     atspi_role::tree,
    atspi_role::treeTable, atspi_role::dateEditor, atspi_role::dial};
// The siblings a field's label is looked for among, at most.
constexpr std::size_t kSiblingLimit = 64;
// How far a label may end past the field's edge and still be beside or above it (rounding of extents).
constexpr double kEdgeSlack = 2;

bool isAlphanumeric(std::string_view text) {
  return std::ranges::all_of(text, [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::vector<std::string_view> wordsOf(std::string_view name) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < name.size();) {
    const auto start = name.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const auto end = std::min(name.find(' ', start), name.size());
    words.push_back(name.substr(start, end - start));
    at = end;
  }
  return words;
}

struct LabelCandidate {
  AtspiObject object;
  std::string name;
  // How far it sits from the field: beside it on its row before any above it.
  bool beside = false;
  double distance = 0;
};

// Where the label sits to the field: at its left on its row, or above it over its width; nullopt
// elsewhere.
std::optional<LabelCandidate> placedAsLabel(const DesktopRect& label, const DesktopRect& field) {
  const double middle = label.y + label.height / 2;
  if (label.maxX() <= field.x + kEdgeSlack && middle >= field.y && middle <= field.maxY()) {
    return LabelCandidate{{}, {}, true, field.x - label.maxX()};
  }
  const bool overWidth = label.x < field.maxX() && label.maxX() > field.x;
  if (overWidth && label.maxY() <= field.y + kEdgeSlack && field.y - label.maxY() <= field.height) {
    return LabelCandidate{{}, {}, false, field.y - label.maxY()};
  }
  return std::nullopt;
}

bool closer(const LabelCandidate& one, const LabelCandidate& other) {
  if (one.beside != other.beside) return one.beside;
  return one.distance < other.distance;
}

// The names of the relation's targets of that type, class names left out, joined with spaces; nullopt
// when it has none.
std::optional<std::string> namesRelated(AtspiClientCore& core, const AtspiTarget& target,
                                        const std::vector<AtspiRelation>& relations, std::uint32_t type) {
  const auto relation = std::ranges::find(relations, type, &AtspiRelation::type);
  if (relation == relations.end() || relation->targets.empty()) return std::nullopt;
  std::string joined;
  for (const auto& related : relation->targets) {
    const auto name = core.reads(related, target).name();
    if (!name) continue;
    const auto kept = withoutToolkitClassNames(*name);
    if (kept.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += kept;
  }
  return joined;
}

// Whether the label says it labels an element other than the target.
bool labelsAnother(AtspiClientCore& core, const AtspiTarget& target, const AtspiObject& label) {
  const auto relations = core.reads(label, target).relations();
  if (!relations) return false;
  const auto labelFor = std::ranges::find(*relations, atspi_relation::labelFor, &AtspiRelation::type);
  return labelFor != relations->end() && !labelFor->targets.empty() &&
         std::ranges::find(labelFor->targets, target.object) == labelFor->targets.end();
}

// The objects' roles, names and extents, asked in one round trip.
void readLabelFactsAhead(AtspiClientCore& core, const AtspiTarget& batched, std::span<const AtspiObject> objects) {
  auto& replies = batched.batch->replies;
  for (const auto& object : objects) {
    replies.request(object, kLabelReadInterface, "GetRole", nullptr, "(u)", batched.timeout);
    replies.requestProperty(object, kLabelReadInterface, "Name", batched.timeout);
    requestWindowExtents(replies, object, windowCoordinatesOf(batched.toolkit), batched.timeout);
  }
  replies.collect(*core.bus);
}

// The label among the objects that sits beside the field, else above it.
std::optional<LabelCandidate> nearestLabelAmong(AtspiClientCore& core, const AtspiTarget& batched,
                                                std::span<const AtspiObject> objects, const DesktopRect& field) {
  readLabelFactsAhead(core, batched, objects);
  std::optional<LabelCandidate> chosen;
  for (const auto& object : objects) {
    const auto reads = core.reads(object, batched);
    const auto role = reads.role();
    if (!role || (*role != atspi_role::label && *role != atspi_role::staticText)) continue;
    const auto extents = reads.windowExtents();
    if (!extents || extents->width <= 0 || extents->height <= 0) continue;
    auto placed = placedAsLabel(*extents, field);
    if (!placed || (chosen && !closer(*placed, *chosen))) continue;
    const auto name = reads.name();
    if (!name) continue;
    placed->name = withoutToolkitClassNames(*name);
    if (placed->name.empty()) continue;
    placed->object = object;
    chosen = std::move(placed);
  }
  return chosen;
}

// The children of the objects, at most `limit` of them, asked in one round trip.
std::vector<AtspiObject> childrenOf(AtspiClientCore& core, const AtspiTarget& batched, std::span<const AtspiObject> objects,
                                    std::size_t limit) {
  auto& replies = batched.batch->replies;
  for (const auto& object : objects) replies.request(object, kLabelReadInterface, "GetChildren", nullptr, "(a(so))", batched.timeout);
  replies.collect(*core.bus);
  std::vector<AtspiObject> children;
  for (const auto& object : objects) {
    const auto read = core.reads(object, batched).children();
    if (!read) continue;
    children.insert(children.end(), read->begin(), read->end());
    if (children.size() >= limit) break;
  }
  if (children.size() > limit) children.resize(limit);
  return children;
}

// The label that sits beside the field or above it: among its siblings, else among the children of its
// parent's siblings (a column of labels beside a column of fields).
std::optional<std::string> nearbyLabelOf(AtspiClientCore& core, const AtspiTarget& target) {
  AtspiReadBatch ownBatch;
  AtspiTarget batched = target;
  if (batched.batch == nullptr) batched.batch = &ownBatch;
  const auto parent = core.reads(target.object, batched).parent();
  if (!parent || parent->path == kAtspiNullPath) return std::nullopt;
  const AtspiObject field[] = {target.object};
  readExtentsAhead(core, batched, field);
  const auto extents = core.reads(target.object, batched).windowExtents();
  if (!extents) return std::nullopt;
  const AtspiObject parents[] = {*parent};
  auto siblings = childrenOf(core, batched, parents, kSiblingLimit + 1);
  std::erase(siblings, target.object);
  auto chosen = nearestLabelAmong(core, batched, siblings, *extents);
  if (!chosen) {
    const auto grandparent = core.reads(*parent, batched).parent();
    if (!grandparent || grandparent->path == kAtspiNullPath) return std::nullopt;
    const AtspiObject grandparents[] = {*grandparent};
    auto aunts = childrenOf(core, batched, grandparents, kSiblingLimit + 1);
    std::erase(aunts, *parent);
    chosen = nearestLabelAmong(core, batched, childrenOf(core, batched, aunts, kSiblingLimit), *extents);
  }
  if (!chosen || labelsAnother(core, batched, chosen->object)) return std::nullopt;
  return std::move(chosen->name);
}

}  // namespace

bool isToolkitClassName(std::string_view word) {
  if (word.starts_with(kGjsPrefix)) {
    const auto rest = word.substr(kGjsPrefix.size());
    return !rest.empty() && std::ranges::all_of(rest, [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
  }
  return std::ranges::any_of(kToolkitPrefixes, [word](std::string_view prefix) {
    if (!word.starts_with(prefix) || word.size() == prefix.size()) return false;
    const auto rest = word.substr(prefix.size());
    return std::isupper(static_cast<unsigned char>(rest.front())) != 0 && isAlphanumeric(rest);
  });
}

std::string withoutToolkitClassNames(std::string_view name) {
  const auto words = wordsOf(name);
  if (std::ranges::none_of(words, isToolkitClassName)) return std::string(name);
  std::string kept;
  for (const auto word : words) {
    if (isToolkitClassName(word)) continue;
    if (!kept.empty()) kept += ' ';
    kept += word;
  }
  return kept;
}

bool canBeLabelled(std::uint32_t role) { return std::ranges::find(kLabelledRoles, role) != kLabelledRoles.end(); }

AtspiObjectReads::Read<std::string> atspiTitleOf(AtspiClientCore& core, const AtspiTarget& target, std::uint32_t role) {
  const auto reads = core.reads(target);
  auto name = reads.name();
  if (!name) return name;
  auto title = withoutToolkitClassNames(*name);
  if (!title.empty() || !canBeLabelled(role)) return title;
  if (const auto relations = reads.relations()) {
    if (auto labels = namesRelated(core, target, *relations, atspi_relation::labelledBy)) return std::move(*labels);
  }
  return nearbyLabelOf(core, target).value_or(std::string());
}

}  // namespace platform
