// The game's service worker: after one visit the game starts and plays with
// the network off. Each build's files are kept in a cache named after that
// build's id (build-id.js, written with the build). A new build fills a cache
// of its own beside the old one and takes over only when a tab asks for it
// (the player chose to, on the start screen) or when no tab of the old build is
// left, and then the old cache goes: no tab ever runs parts of two builds.
importScripts('build-id.js');

const BUILD = self.HWIRODAM_BUILD;
const PREFIX = 'hwirodam-';
const CACHE = PREFIX + BUILD.id;

self.addEventListener('install', (event) => {
  // The files must be this build's: each is checked with the server, which
  // answers "not modified" for what the page has just fetched, so a first
  // visit does not download the game twice.
  const requests = BUILD.files.map((file) => new Request(file, { cache: 'no-cache' }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys().then((keys) => Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE).map((k) => caches.delete(k)))),
  );
});

self.addEventListener('message', (event) => {
  const data = event.data || {};
  if (data.type === 'take-over') {
    self.skipWaiting();
  } else if (data.type === 'build' && event.ports && event.ports[0]) {
    caches.has(CACHE).then((kept) => event.ports[0].postMessage({ id: BUILD.id, kept }));
  }
});

// Files the page asks for only when it needs them (the fuller font), kept
// in this build's cache the first time, so they are there offline after.
const ON_DEMAND = (BUILD.onDemand || []).map((file) => new URL(file, self.location.href).pathname);

async function fromBuild(request) {
  const cache = await caches.open(CACHE);
  const url = new URL(request.url);
  // The address of the game itself is its start page.
  const key = request.mode === 'navigate' && url.pathname.endsWith('/') ? new URL('index.html', url).href : request;
  const kept = await cache.match(key, { ignoreSearch: true });
  if (kept) return kept;
  const answer = await fetch(request);
  if (answer.ok && ON_DEMAND.includes(url.pathname)) await cache.put(new Request(url.pathname), answer.clone());
  return answer;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fromBuild(request));
});
