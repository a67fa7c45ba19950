ftp://files.example.net/pub/
files.example.net
function FindProxyForURL(url, host) {
  if (dateRange("JAN", "MAR") || dateRange(1, 15) || dateRange(1995, 2030)) return "PROXY a.example:1";
  if (timeRange(0, 0, 0, 23, 59, 59, "GMT")) return "PROXY b.example:2";
  if (isResolvable("localhost") && dnsResolve("localhost") == "127.0.0.1") return "PROXY c.example:3";
  return "DIRECT; PROXY " + myIpAddress() + ":8080";
}
