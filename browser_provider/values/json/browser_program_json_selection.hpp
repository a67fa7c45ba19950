#pragma once
// A checked JSON text (a BrowserProgramJSONText's) decoded into the members its reader uses: the members a
// selection leaves out are passed over in the text and never built, so a reader of a few members of a
// large answer builds only those.
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// What of a value is kept. The empty selection keeps the whole value; one that names members keeps, of an
// object, only those members, each by its own selection; an array applies its selection to each element,
// and any other value is kept as it is.
class BrowserProgramJSONSelection {
 public:
  struct Member;

  BrowserProgramJSONSelection() = default;
  BrowserProgramJSONSelection(std::initializer_list<Member> members);

  bool keepsWhole() const { return members_.empty(); }
  // The selection of the member `name`, or nullptr when it is left out.
  const BrowserProgramJSONSelection* member(std::string_view name) const;

 private:
  std::vector<Member> members_;
};

struct BrowserProgramJSONSelection::Member {
  std::string name;
  BrowserProgramJSONSelection selection;
};

inline BrowserProgramJSONSelection::BrowserProgramJSONSelection(std::initializer_list<Member> members)
    : members_(members) {}

// The selected parts of `checkedText`, which the decoder's rules have already admitted (its frame's reader
// checked it); a text that is no JSON still fails as the decoder fails it.
std::expected<foundation::Json, BrowserProgramJSONDecodeFailure> decodeSelectedJSON(
    std::string_view checkedText, const BrowserProgramJSONSelection& selection);

}  // namespace browser_provider
