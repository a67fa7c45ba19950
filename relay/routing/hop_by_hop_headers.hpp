#pragma once
// The header fields that belong to one connection and never travel past it: the fixed hop-by-hop
// fields and every field the message's own Connection header names.
#include "relay/routing/header_list.hpp"

namespace relay {

void removeHopByHopHeaders(HeaderList& headers);

}  // namespace relay
