// Runs in the watch page. The player's own caption request, seen in the resource timings, names the track;
// the subtitle state the page had is restored whatever happens. Resolves to null when no track can be had.
(async ({videoId, observationMs, fetchMs, maximumBytes, playerElement, playerFallback, captionHost,
         captionPath}) => {
  const findPlayer = () => {
    const element = playerElement ? document.querySelector(playerElement) : null;
    if (element && typeof element.getPlayer === 'function') {
      const player = element.getPlayer();
      if (player && typeof player === 'object') return player;
    }
    return playerFallback ? document.querySelector(playerFallback) : null;
  };
  const pageState = () => {
    const player = findPlayer();
    let playerVideo = null;
    let pageVideo = null;
    try {
      pageVideo = new URL(location.href).searchParams.get('v');
      if (player && typeof player.getVideoData === 'function') {
        const data = player.getVideoData();
        if (data && typeof data.video_id === 'string') playerVideo = data.video_id;
      }
    } catch (ignored) {
      pageVideo = null;
      playerVideo = null;
    }
    return {player, matches: !!player && playerVideo === videoId && pageVideo === videoId};
  };
  let timer = null;
  try {
    const initial = pageState();
    const player = initial.player;
    const needed = ['getVideoData', 'isSubtitlesOn', 'toggleSubtitles', 'toggleSubtitlesOn'];
    if (!initial.matches || needed.some((name) => typeof player[name] !== 'function')) return null;

    const started = performance.now();
    let seen = null;
    const counts = (entry) => {
      if (entry.startTime + 0.5 < started) return false;
      try {
        const url = new URL(entry.name);
        return url.protocol === 'https:' && url.host === captionHost && url.pathname === captionPath &&
               url.searchParams.get('v') === videoId;
      } catch (ignored) {
        return false;
      }
    };
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) if (counts(entry)) seen = entry.name;
    });
    observer.observe({type: 'resource', buffered: true});
    const wasOn = !!player.isSubtitlesOn();
    try {
      if (wasOn) player.toggleSubtitles();
      player.toggleSubtitlesOn();
      while (seen === null && performance.now() - started < observationMs) {
        await new Promise((resolve) => setTimeout(resolve, 150));
      }
    } finally {
      const now = pageState();
      if (now.matches && now.player === player) {
        const isOn = !!player.isSubtitlesOn();
        if (wasOn && !isOn) player.toggleSubtitlesOn();
        else if (!wasOn && isOn) player.toggleSubtitles();
      }
      observer.disconnect();
    }
    if (seen === null || !pageState().matches) return null;

    const track = new URL(seen);
    track.searchParams.set('fmt', 'json3');
    const controller = new AbortController();
    timer = setTimeout(() => controller.abort(), fetchMs);
    const response = await fetch(track.href, {credentials: 'include', signal: controller.signal});
    const type = (response.headers.get('content-type') || '').toLowerCase();
    if (!response.ok || !type.includes('application/json')) return null;
    const declaredText = response.headers.get('content-length');
    const declared = declaredText === null ? NaN : Number(declaredText);
    if (Number.isFinite(declared) && declared > maximumBytes) {
      controller.abort();
      return null;
    }
    let body;
    if (response.body && typeof response.body.getReader === 'function') {
      const reader = response.body.getReader();
      const chunks = [];
      let total = 0;
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        if (!value) continue;
        total += value.length;
        if (total > maximumBytes) {
          try { await reader.cancel(); } catch (ignored) {}
          return null;
        }
        chunks.push(value.slice());
      }
      const joined = new Uint8Array(total);
      let offset = 0;
      for (const chunk of chunks) {
        joined.set(chunk, offset);
        offset += chunk.length;
      }
      body = new TextDecoder('utf-8').decode(joined);
    } else {
      body = await response.text();
      if (new TextEncoder().encode(body).length > maximumBytes) return null;
    }
    if (!pageState().matches) return null;
    return {body, captionKind: track.searchParams.get('kind'), captionLanguage: track.searchParams.get('lang'),
            pageUrl: location.href};
  } catch (ignored) {
    return null;
  } finally {
    if (timer !== null) clearTimeout(timer);
  }
})
