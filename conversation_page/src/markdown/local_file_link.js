// A Markdown link to a local file or folder: an absolute path ("/src/app.js", perhaps with ":line" or
// ":line:column" after it) or a "file:" URL without a host. The native side resolves and opens it; the
// page never loads it.

// The path the link names, as the person reads it, or null when the link is not local.
export function localFilePath(href) {
  if (typeof href !== 'string' || href.includes('\0')) return null;
  let path = null;
  if (href.startsWith('/') && !href.startsWith('//')) {
    path = href;
  } else if (/^file:\/\/\//i.test(href)) {
    path = href.slice('file://'.length);
  }
  if (path === null) return null;
  try {
    path = decodeURIComponent(path);
  } catch {
    return null;
  }
  return path.startsWith('/') && !path.startsWith('//') && !path.includes('\0') ? path : null;
}
