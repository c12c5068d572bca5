// The page's files kept in the browser, so that the game starts without a network once it has
// been played. One cache for each build, named after its files' digests: a build's worker fetches
// all of them, each checked against its digest (a host halfway through an update fails that, and
// the worker tries again at a later visit), before it takes over, which it does only once no page
// of the build before it is open; it serves only from its own cache. So a page never gets the
// program of one build with the code of another.
// `site`, written before this when the page is built: {version, files: [{path, sha256}]}.
const cacheName = 'korvanex-' + site.version;
const scope = new URL('./', self.location).href;
const urlOf = path => new URL(path, scope).href;
const kept = new Set(site.files.map(file => urlOf(file.path)));

const hex = buffer =>
    Array.from(new Uint8Array(buffer), b => b.toString(16).padStart(2, '0')).join('');

const keepAll = async () => {
  const cache = await caches.open(cacheName);
  for (const {path, sha256} of site.files) {
    const response = await fetch(urlOf(path), {cache: 'no-cache'});
    if (!response.ok) throw new Error(`${path}: ${response.status}`);
    const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
    if (digest !== sha256) throw new Error(`${path} is not the one of this build`);
    await cache.put(urlOf(path), response);
  }
};

self.addEventListener('install', event => {
  event.waitUntil(keepAll().catch(async error => {
    await caches.delete(cacheName);
    throw error;
  }));
});

// The builds before are dropped once no page of theirs is open.
self.addEventListener('activate', event => {
  event.waitUntil(caches.keys().then(names => Promise.all(
      names.filter(name => name.startsWith('korvanex-') && name !== cacheName)
          .map(name => caches.delete(name)))));
});

self.addEventListener('fetch', event => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  url.search = '';
  url.hash = '';
  const key = url.href === scope ? urlOf('index.html') : url.href;
  if (!kept.has(key)) return;
  event.respondWith(caches.open(cacheName)
                        .then(cache => cache.match(key))
                        .then(response => response || fetch(event.request)));
});
