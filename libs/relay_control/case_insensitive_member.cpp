#include "libs/relay_control/case_insensitive_member.hpp"

#include <boost/json/value.hpp>

#include <cctype>

namespace relay {

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

const boost::json::value* caseInsensitiveMember(const boost::json::object& object, std::string_view name) {
  const boost::json::value* found = nullptr;
  for (const auto& member : object) {
    if (sameNameIgnoringCase(member.key(), name)) found = &member.value();
  }
  return found;
}

}  // namespace relay
