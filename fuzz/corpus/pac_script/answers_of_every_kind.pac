max-age=600, must-revalidate
127.0.0.1
function FindProxyForURL(url, host) {
  var answers = ["PROXY Proxy.Example:80", "  proxy   a.example:8080 ;;direct", "SOCKS4 [::1]:1080", "HTTPS bücher.example",
                 "PROXY bad host:1", "PROXY a.example:99999", "PROXY a.example:", "UNKNOWN x", ""];
  return answers[url.length % answers.length];
}
