#pragma once
// XCB's XKB header names a member `explicit`, a C++ keyword: renamed for the length of the include.
#define explicit explicit_components
#include <xcb/xkb.h>
#undef explicit
