#include "platform/proxy/pac_utility_library.hpp"

namespace platform::proxy {

std::string_view pacUtilityLibrary() {
  static constexpr std::string_view kLibrary = R"js(
function dnsDomainIs(host, domain) {
  return host.length >= domain.length && host.substring(host.length - domain.length) == domain;
}
function dnsDomainLevels(host) {
  return host.split('.').length - 1;
}
function isValidIpAddress(text) {
  var parts = String(text).split('.');
  if (parts.length != 4) return false;
  for (var i = 0; i < 4; i++) {
    if (!/^[0-9]{1,3}$/.test(parts[i]) || Number(parts[i]) > 255) return false;
  }
  return true;
}
function convert_addr(ip) {
  var parts = ip.split('.');
  return ((Number(parts[0]) << 24) | (Number(parts[1]) << 16) | (Number(parts[2]) << 8) | Number(parts[3])) >>> 0;
}
function isInNet(host, pattern, mask) {
  var address = isValidIpAddress(host) ? host : dnsResolve(host);
  if (address == null || !isValidIpAddress(pattern) || !isValidIpAddress(mask)) return false;
  var m = convert_addr(mask);
  return ((convert_addr(address) & m) >>> 0) == ((convert_addr(pattern) & m) >>> 0);
}
function isResolvable(host) {
  return dnsResolve(host) != null;
}
function isResolvableEx(host) {
  return dnsResolveEx(host) != null;
}
function localHostOrDomainIs(host, hostdom) {
  return host == hostdom || hostdom.lastIndexOf(host + '.', 0) == 0;
}
function shExpMatch(text, pattern) {
  var expression = String(pattern).replace(/[.+^${}()|\[\]\\\/]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
  return new RegExp('^' + expression + '$').test(text);
}
var pacWeekdays = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
var pacMonths = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];
function pacArguments(args) {
  var list = Array.prototype.slice.call(args);
  var gmt = list.length > 0 && list[list.length - 1] == 'GMT';
  if (gmt) list.pop();
  return { list: list, now: new Date(), gmt: gmt };
}
function weekdayRange() {
  var a = pacArguments(arguments);
  var today = a.gmt ? a.now.getUTCDay() : a.now.getDay();
  var first = pacWeekdays.indexOf(a.list[0]);
  var last = a.list.length > 1 ? pacWeekdays.indexOf(a.list[1]) : first;
  if (first < 0 || last < 0) return false;
  return first <= last ? (today >= first && today <= last) : (today >= first || today <= last);
}
function pacInRange(value, low, high) {
  return low <= high ? (value >= low && value <= high) : (value >= low || value <= high);
}
function dateRange() {
  var a = pacArguments(arguments);
  var day = a.gmt ? a.now.getUTCDate() : a.now.getDate();
  var month = a.gmt ? a.now.getUTCMonth() : a.now.getMonth();
  var year = a.gmt ? a.now.getUTCFullYear() : a.now.getFullYear();
  var items = [];
  for (var i = 0; i < a.list.length; i++) {
    var value = a.list[i];
    var monthIndex = pacMonths.indexOf(value);
    if (monthIndex >= 0) items.push({ kind: 'month', value: monthIndex });
    else if (Number(value) > 31) items.push({ kind: 'year', value: Number(value) });
    else items.push({ kind: 'day', value: Number(value) });
  }
  function current(kind) { return kind == 'month' ? month : kind == 'year' ? year : day; }
  if (items.length == 1) return current(items[0].kind) == items[0].value;
  if (items.length == 2 && items[0].kind == items[1].kind) {
    return pacInRange(current(items[0].kind), items[0].value, items[1].value);
  }
  if (items.length % 2 == 0) {
    var half = items.length / 2;
    var position = 0, low = 0, high = 0;
    for (var j = 0; j < half; j++) {
      var scale = items[j].kind == 'year' ? 10000 : items[j].kind == 'month' ? 100 : 1;
      position += current(items[j].kind) * scale;
      low += items[j].value * scale;
      high += items[j + half].value * scale;
    }
    return pacInRange(position, low, high);
  }
  return false;
}
function timeRange() {
  var a = pacArguments(arguments);
  var hour = a.gmt ? a.now.getUTCHours() : a.now.getHours();
  var minute = a.gmt ? a.now.getUTCMinutes() : a.now.getMinutes();
  var second = a.gmt ? a.now.getUTCSeconds() : a.now.getSeconds();
  var v = a.list.map(Number);
  if (v.length == 1) return hour == v[0];
  if (v.length == 2) return pacInRange(hour, v[0], v[1] - 1);
  if (v.length == 4) return pacInRange(hour * 60 + minute, v[0] * 60 + v[1], v[2] * 60 + v[3]);
  if (v.length == 6) {
    return pacInRange(hour * 3600 + minute * 60 + second, v[0] * 3600 + v[1] * 60 + v[2], v[3] * 3600 + v[4] * 60 + v[5]);
  }
  return false;
}
)js";
  return kLibrary;
}

}  // namespace platform::proxy
