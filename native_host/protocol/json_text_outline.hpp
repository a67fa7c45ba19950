#pragma once
// A frame's JSON text checked by the rules of `parseJSONValue` (syntax, UTF-8, surrogates, depth,
// repeated member names, numbers in range) without building its value: a hop that only routes reads
// the few members it decides on and passes the other bytes on as they came.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace native_host {

struct JSONTextOutline {
  struct Member {
    std::string name;       // decoded
    std::string_view text;  // the value's text, within the outlined text
  };
  bool isObject = false;
  std::vector<Member> members;  // of a top-level object, in text order
  // The text is byte for byte what `encodedData` writes for its value (compact, members sorted,
  // the writer's escapes, integers only), so it can stand for that text.
  bool canonical = false;
  // Canonical but perhaps for the order of some object's members: the canonical text is as long.
  bool canonicalButForOrder = false;
  // The same of the value of the top-level member named when outlining, where there is one.
  std::unique_ptr<JSONTextOutline> inner;

  const Member* find(std::string_view name) const;
};

// Nothing where `parseJSONValue` would give nothing. `innerMember` names the top-level member whose
// value is outlined too, in the same pass.
std::optional<JSONTextOutline> outlineJSONText(std::string_view text, std::string_view innerMember = {});

}  // namespace native_host
