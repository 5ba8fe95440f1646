// Keeps the page, its scripts and the engine for use without a network.
// Network first, so a served update is taken at once; the cache answers
// when the network does not.

const CACHE = 'quilto-v1';
const FILES = [
  './',
  'index.html',
  'style.css',
  'manifest.webmanifest',
  'icon.svg',
  'icon-maskable.svg',
  'main.js',
  'engine-client.js',
  'file-intake.js',
  'options-form.js',
  'owned-colours.js',
  'preview.js',
  'shopping-list.js',
  'history.js',
  'downloads.js',
  'status.js',
  'pattern-layout.js',
  'engine-worker.js',
  'quilto.js',
  'quilto.wasm',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((key) => key !== CACHE).map((key) => caches.delete(key))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true }).then((cached) => cached ?? Response.error())),
  );
});
