no-store
example.org
function FindProxyForURL(url, host) {
  if (host.length > 20) throw new Error("unknown host " + host);
  if (host == "example.org") return 42;
  return { toString: function () { return "PROXY x.example:1"; } };
}
