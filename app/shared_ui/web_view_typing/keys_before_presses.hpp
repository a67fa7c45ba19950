#pragma once
// Keys typed before a click reach our page before the click does. WebKit hands a page the person's keys
// one at a time, each once the page took the one before, but a press of the pointer at once, so on a
// loaded machine a click on a button overtakes the last keys typed before it: they land on the button, and
// a form sent by that click goes without them. Here the view counts the keys it is given and tells the page,
// ahead of each press, how many came before it; the page holds a press until it has had them
// (keys_before_presses.js). Main thread.
typedef struct _WebKitWebView WebKitWebView;

namespace wayfern {

// For the view's life. Its user scripts may be replaced before its page loads, with this call made after.
void keepKeysBeforePresses(WebKitWebView* view);

}  // namespace wayfern
