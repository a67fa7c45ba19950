https://www.example.com/index.html?q=1
www.example.com
// The office's routes: intranet directly, the rest through the proxies, the second as a fallback.
function FindProxyForURL(url, host) {
  host = host.toLowerCase();
  if (isPlainHostName(host) || dnsDomainIs(host, ".corp.example") || localHostOrDomainIs(host, "intranet.corp.example"))
    return "DIRECT";
  if (isInNet(host, "10.0.0.0", "255.0.0.0") || isInNet(host, "192.168.0.0", "255.255.0.0"))
    return "DIRECT";
  if (shExpMatch(url, "https://*.example.com/*") && dnsDomainLevels(host) > 1)
    return "PROXY proxy1.corp.example:3128; PROXY [2001:db8::1]:8080; DIRECT";
  if (weekdayRange("MON", "FRI") && timeRange(8, 18))
    return "HTTPS secure.corp.example:443; SOCKS5 socks.corp.example";
  return "SOCKS socks4.corp.example:1081; DIRECT";
}
