  // The media node an element designates: itself or its nearest media ancestor, else its first media
  // descendant, else the element; a missing method counts as no match.
  const mediaSelector = "img, video, source, a[href]";
  const matchBy = (element, method) =>
    typeof element[method] === "function" ? element[method](mediaSelector) : null;
  const mediaNodeOf = (element) => matchBy(element, "closest") || matchBy(element, "querySelector") || element;
  // The first string among the node's URL properties; an empty string counts.
  const mediaNodeURL = (node) => {
    for (const property of ["currentSrc", "src", "href"]) {
      if (typeof node[property] === "string") return node[property];
    }
    return "";
  };
