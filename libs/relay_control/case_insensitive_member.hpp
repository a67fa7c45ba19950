#pragma once
// JSON read by the relay matches member names without regard to ASCII case.
#include <boost/json/object.hpp>

#include <string_view>

namespace relay {

bool sameNameIgnoringCase(std::string_view a, std::string_view b);
// The value of the last member whose name matches; none when no member does.
const boost::json::value* caseInsensitiveMember(const boost::json::object& object, std::string_view name);

}  // namespace relay
