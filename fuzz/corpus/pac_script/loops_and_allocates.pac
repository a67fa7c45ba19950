http://loop/
loop
var cache = [];
function FindProxyForURL(url, host) {
  if (host == "loop") { for (;;) { cache.push(url + url); } }
  return "DIRECT";
}
