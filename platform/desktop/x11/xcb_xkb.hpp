#pragma once
// The XKEYBOARD requests of XCB. Its header names a structure member `explicit`, a C++ keyword, so it
// is read with that word renamed.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
