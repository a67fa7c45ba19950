// The one rule for the links of a conversation: the native side opens an address in the browser only when it is
// an absolute https address with a host and no user name or password (`validateConversationExternalURL`), so the
// page keeps exactly those as links. Both sides are tested against the same cases
// (app/shared_values/conversation_external_url_cases.json).
//
// The browser's URL parser forgives more than that rule (blanks, backslashes, a missing "//", an empty user
// name), so the text is held to the rule's own shape first: URI characters only, valid percent escapes, and an
// authority after "https://" that names no user.
const uriText = /^[A-Za-z0-9\-._~:/?#[\]@!$&'()*+,;=%]+$/;
const brokenEscape = /%(?![0-9A-Fa-f]{2})/;
const httpsAuthority = /^https:\/\/([^/?#]*)/i;

// The address the browser opens for the text when it passes the rule, else null.
export function externalLinkAddress(text) {
  if (typeof text !== 'string' || !uriText.test(text) || brokenEscape.test(text)) return null;
  const authority = httpsAuthority.exec(text)?.[1];
  if (!authority || authority.includes('@')) return null;
  let url;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  return url.protocol === 'https:' && url.hostname !== '' ? url.href : null;
}
