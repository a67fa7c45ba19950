#include "app/computer_use/program_host/computer_program_element_numbering.hpp"

#include <limits>
#include <set>

namespace wayfern {

namespace {

struct NumberingPass {
  ComputerProgramElementNumbering numbering;
  std::set<std::string, std::less<>> seen;

  bool numberList(foundation::Json& list) {
    auto* entries = list.ifArray();
    if (entries == nullptr) return false;
    for (auto& entry : *entries) {
      auto* element = entry.ifObject();
      if (element == nullptr) return false;
      if (const auto* id = findString(*element, "id")) {
        if (id->empty()) return false;
        auto known = numbering.numbers.find(*id);
        std::int64_t number = 0;
        if (known != numbering.numbers.end()) {
          number = known->second;
        } else {
          if (numbering.nextNumber == std::numeric_limits<std::int64_t>::max()) return false;
          number = numbering.nextNumber++;
          numbering.numbers.emplace(*id, number);
        }
        seen.insert(*id);
        (*element)["elementIndex"] = number;
      }
      if (auto children = element->find("children"); children != element->end()) {
        if (!numberList(children->second)) return false;
      }
    }
    return true;
  }
};

}  // namespace

std::optional<foundation::Json> ComputerProgramElementNumbering::apply(const foundation::Json& value, bool complete) {
  if (value.ifObject() == nullptr) return std::nullopt;
  NumberingPass pass{*this, {}};
  foundation::Json numbered = value;
  auto& object = *numbered.ifObject();
  for (const std::string_view name : {"elements", "scrollRegions"}) {
    if (auto member = object.find(name); member != object.end()) {
      if (!pass.numberList(member->second)) return std::nullopt;
    }
  }
  if (auto queries = object.find("queries"); queries != object.end()) {
    auto* entries = queries->second.ifArray();
    if (entries == nullptr) return std::nullopt;
    for (auto& entry : *entries) {
      auto* query = entry.ifObject();
      if (query == nullptr) return std::nullopt;
      auto matches = query->find("matches");
      if (matches == query->end() || !pass.numberList(matches->second)) return std::nullopt;
    }
  }
  if (complete) {
    std::erase_if(pass.numbering.numbers, [&](const auto& entry) { return !pass.seen.contains(entry.first); });
  }
  *this = std::move(pass.numbering);
  return numbered;
}

}  // namespace wayfern
