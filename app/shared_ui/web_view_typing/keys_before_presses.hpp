#pragma once
// Keys and clicks reach our page in the order the person made them. WebKit hands a page the person's keys
// and the presses of the pointer in queues of their own, so on a loaded machine a click on a button
// overtakes the last keys typed before it (a form sent by that click goes without them), and the first keys
// typed after a click on a field come before the click has put the keyboard there. Here the view counts
// the keys it is given and tells the page, ahead of each press, how many came before it; the page holds a
// press until it has had them, and a key typed after a press until that press has come
// (keys_before_presses.js). Main thread.
typedef struct _WebKitWebView WebKitWebView;

namespace wayfern {

// For the view's life. Its user scripts may be replaced before its page loads, with this call made after.
void keepKeysBeforePresses(WebKitWebView* view);

}  // namespace wayfern
