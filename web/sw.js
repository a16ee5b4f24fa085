// SPDX-License-Identifier: MIT
'use strict';
// The page's service worker: it keeps the page's files, so that the game
// plays offline after one visit.  The network comes first (a rebuilt page
// is the one played); what it cannot give comes from the kept copies, the
// files of the MIDI synthesiser too once they have been loaded.
const KEPT = 'zubi-page';
const FILES = ['./', 'index.html', 'style.css', 'page.js', 'store.js', 'replay.js', 'controls.js', 'bindings.js', 'data_files.js', 'worklet.js', 'zubi.js',
  'zubi.wasm', 'zubi.data', 'manifest.webmanifest', 'icon-64.png', 'icon-128.png', 'icon-256.png'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(KEPT).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => { e.waitUntil(self.clients.claim()); });

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  e.respondWith(fetch(e.request).then((response) => {
    if (response.ok && response.type === 'basic') {
      const copy = response.clone();
      e.waitUntil(caches.open(KEPT).then((c) => c.put(url.pathname, copy)));
    }
    return response;
  }, () => caches.open(KEPT).then((c) => c.match(url.pathname)).then((kept) => kept || Response.error())));
});
