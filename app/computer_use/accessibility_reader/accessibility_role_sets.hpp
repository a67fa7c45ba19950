#pragma once
// The role sets the reader decides its reads by, and which the element model builds its vocabulary on:
// one list each, so what is read and what is shown of an element never disagree.
#include <string_view>

namespace wayfern {

// "AXTextField", "AXTextArea", "AXComboBox", "AXDateField", "AXTimeField": their selection is read.
bool isTextInputRole(std::string_view role);
// "AXScrollArea", "AXList", "AXTable", "AXOutline", "AXGrid", "AXBrowser", "AXWebArea": their scroll bars
// are read.
bool isScrollContainerRole(std::string_view role);

}  // namespace wayfern
