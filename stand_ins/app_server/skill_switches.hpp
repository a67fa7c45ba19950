#pragma once
// The skill switches the runtime keeps in its user configuration: a "skills" table whose "config" array
// holds one {"path", "enabled"} entry per switched skill.
#include <map>
#include <string>

namespace stand_in {

class LayeredConfig;

// The "enabled" of every well-formed entry by its path (a later entry for a path wins).
std::map<std::string, bool> storedSkillSwitches(const LayeredConfig& configuration);

// Writes `enabled` for `path` into the user layer as a "config/batchWrite" would, replacing the path's entry.
void keepSkillSwitch(LayeredConfig& configuration, const std::string& path, bool enabled);

}  // namespace stand_in
