// The page in the system's headless Chromium, for the browser tests and the benchmark: the
// server started and ended by its process id, the browser on a profile of its own, and each
// page watched for errors and for requests beyond its own files.
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
export const webBuild = resolve(process.env.KORVANEX_WEB_BUILD || join(here, '..', 'build-web'));
export const chromium = process.env.KORVANEX_CHROMIUM || '/usr/bin/chromium';
// The program, and every file the page asks for (the icons at whatever size the browser wants).
export const programFiles = ['/korvanex.html', '/korvanex.js', '/korvanex.wasm'];
export const pageFiles = [
  '/index.html', ...programFiles, '/page.css', '/menu.css', '/page_start.js', '/speaker_worklet.js',
  '/service_worker.js', '/korvanex.webmanifest',
  ...[32, 48, 128, 192, 256, 512].map(size => `/icons/korvanex-${size}.png`),
];
// Those it cannot start without.
export const startFiles = [...programFiles, '/page.css', '/menu.css', '/page_start.js'];

// Resolves with `what` or rejects after `milliseconds`.
export function within(milliseconds, what, description) {
  let timer;
  return Promise.race([
    what,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`timed out after ${milliseconds} ms: ${description}`)),
                         milliseconds);
    }),
  ]).finally(() => clearTimeout(timer));
}

export const sleep = milliseconds => new Promise(resolve => setTimeout(resolve, milliseconds));

// The server on a free port: {url, stop()}; with the page's strict Content-Security-Policy
// unless `strictPolicy` is false (for bare pages with scripts of their own inside).
export async function startServer(directory = webBuild, {strictPolicy = true} = {}) {
  const server = spawn(process.execPath,
                       [join(here, 'serve.mjs'), directory, '0', '--until-stdin-ends',
                        ...(strictPolicy ? [] : ['--no-policy'])],
                       {stdio: ['pipe', 'pipe', 'inherit']});
  const url = await within(10000, new Promise((resolveUrl, reject) => {
    let seen = '';
    server.stdout.on('data', chunk => {
      seen += chunk;
      const match = seen.match(/serving (\S+)/);
      if (match) resolveUrl(match[1]);
    });
    server.on('exit', code => reject(new Error(`the server ended with ${code}`)));
  }), 'the server to listen');
  return {
    url,
    stop() {
      try {
        process.kill(server.pid);
      } catch {}
    },
  };
}

export function newProfile() {
  return mkdtempSync(join(tmpdir(), 'korvanex-profile-'));
}

export function removeProfile(profile) {
  rmSync(profile, {recursive: true, force: true, maxRetries: 5});
}

// Runs `use(launch)` on a new profile: `launch()` starts a browser on it. Every browser started
// is closed at the end, whatever happens, and the profile removed.
export async function onNewProfile(use) {
  const profile = newProfile();
  const browsers = [];
  try {
    await use(async () => {
      const browser = await launchBrowser(profile);
      browsers.push(browser);
      return browser;
    });
  } finally {
    for (const browser of browsers) await browser.close().catch(() => {});
    removeProfile(profile);
  }
}

// Chromium without a network of its own: it asks nothing of anyone but our server.
export async function launchBrowser(profile) {
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-dev-shm-usage',
    `--user-data-dir=${profile}`, '--window-size=1024,800',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: {width: 1024, height: 800},
    protocolTimeout: 30000,
  });
}

// Opens the game; `query` such as "record&clock=1000000000", in a page of the given size (or
// the browser's), `beforeLoad(page)` awaited first. The page's problems are
// collected in `problems`: errors, failed requests and requests beyond the page's files.
export async function openGame(browser, server, query = '', viewport = null, beforeLoad = null) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  if (beforeLoad) await beforeLoad(page);
  const problems = [];
  const requests = [];
  page.on('pageerror', error => problems.push(`page error: ${error.message}`));
  page.on('console', message => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('requestfailed', request => problems.push(`failed request: ${request.url()}`));
  page.on('request', request => {
    const url = new URL(request.url());
    if (url.protocol === 'blob:' || url.protocol === 'data:') return;
    requests.push(url.pathname);
    if (url.origin !== new URL(server.url).origin || !pageFiles.includes(url.pathname))
      problems.push(`unexpected request: ${request.url()}`);
  });
  await page.goto(`${server.url}korvanex.html${query ? '?' + query : ''}`,
                  {waitUntil: 'load', timeout: 20000});
  return {page, problems, requests};
}

// Waits until the page holds a picture of the game.
export async function waitForPicture(page, timeout = 20000) {
  await page.waitForFunction(() => Module.korvanex && Module.korvanex.pictures > 0,
                             {timeout, polling: 20});
}

// Waits until the game waits for a key, its screen unchanged over a few looks.
export async function waitForKeyWait(page, timeout = 60000) {
  await page.evaluate(() => Module.korvanex.stillLooks = 0);
  await page.waitForFunction(() => {
    const k = Module.korvanex;
    if (!k.waiting || k.pictures !== k.seenPictures) {
      k.seenPictures = k.pictures;
      k.stillLooks = 0;
      return false;
    }
    return ++k.stillLooks >= 3;
  }, {timeout, polling: 50});
}

// A state file as the page holds it (bytes), or null.
export async function storedFile(page, name) {
  return page.evaluate(name => {
    try {
      return Array.from(Module.FS.readFile('/korvanex/' + name));
    } catch {
      return null;
    }
  }, name);
}

// Waits until the page has stored its files `stores` times or more and is not storing them.
export async function waitForStored(page, stores = 0) {
  await page.waitForFunction(
      stores => Module.korvanex.stores >= stores && !Module.korvanex.storing, {timeout: 20000},
      stores);
}

// Waits until the game has taken every keyboard byte the page has had (or has ended, and takes
// no more). A busy page can take a press and its release in one of the game's delays, and a
// press that ends within a delay leaves no trace, as on the PC: a test that needs the game to
// see a key holds it until then. (The taps of the tests that compare the page's game with the
// simulator's do not: the simulator times a key by the page's own events.)
export async function untilKeysTaken(page) {
  await page.waitForFunction(
      () => Module.korvanex.keyBytesTaken >= Module.korvanex.keyBytesReceived ||
          Module.korvanex.exitStatus !== null,
      {timeout: 20000, polling: 5});
}

// Presses and lets go of a key, as the simulator's "tap" does.
export async function tap(page, key) {
  await page.keyboard.down(key);
  await sleep(100);
  await page.keyboard.up(key);
}

// The simulator's key names as the page's keyboard has them.
export const pageKeys = {ENTER: 'Enter', CTRL: 'ControlLeft', SPACE: 'Space', DOWN: 'ArrowDown'};
// From the start to the main menu: the speed screen, the logo screen; then the intro.
export const toMenu = ['ENTER', 'ENTER'];

// The first key on the speed screen, which waits its speed between its looks at the keys: a
// player's tap of a tenth of a second, let go long before the logo looks. Each of the others
// once the game waits for a key: pressed and let go at once (a screen that spins reads it between
// its two bytes, which reach the game sixteen reads of the key table apart); a key held for a
// while would be read again by a busy page's menu, which moves on a key held across its pause.
export async function typeWhereTheGameWaits(page, keys) {
  await waitForPicture(page);
  await sleep(300);
  for (const [i, key] of keys.entries()) {
    if (i === 0) {
      await tap(page, pageKeys[key]);
      continue;
    }
    await waitForKeyWait(page);
    await Promise.all([page.keyboard.down(pageKeys[key]), page.keyboard.up(pageKeys[key])]);
  }
}

// The longest run of consecutive delays, by their ends, that last about `period` each.
export function longestRunOfFrames(ends, period) {
  let run = [], longest = [];
  for (let i = 1; i < ends.length; ++i) {
    const length = ends[i] - ends[i - 1];
    if (length > period * 0.5 && length < period * 1.5) {
      if (!run.length) run.push(ends[i - 1]);
      run.push(ends[i]);
    } else {
      run = [];
    }
    if (run.length > longest.length) longest = run;
  }
  return longest;
}

// The speed screen's detection, CTRL pressed a while after the first picture: {pressed (ms since
// the game started), found (the length of the speed file the game stored)}.
export async function detectSpeed(page) {
  await waitForPicture(page);
  await sleep(700);
  const pressed = await page.evaluate(() => performance.now() - Module.korvanex.startedAt);
  await tap(page, 'ControlLeft');
  await waitForStored(page, 1);
  return {pressed, found: (await storedFile(page, 'speed.spa')).length};
}

// The game's stored files are entries of the browser's database "/korvanex", store "FILE_DATA",
// keyed by their path: {timestamp, mode, contents} each, as the page has always kept them.
export const database = {name: '/korvanex', store: 'FILE_DATA', folder: '/korvanex/'};

// Runs `use(db)` on the database, made as the page of old made it if it is not there yet, in a
// plain page of `page`'s address and browser (the game's own pages forbid, by their
// Content-Security-Policy, the evaluation of a function's text that this needs); resolves with
// what `use` resolves with.
async function inDatabase(page, use, ...args) {
  const plain = await page.browserContext().newPage();
  try {
    await plain.goto(new URL('/plain', page.url()).href, {waitUntil: 'load', timeout: 20000});
    return await inPlainPage(plain, use, ...args);
  } finally {
    await plain.close();
  }
}

function inPlainPage(page, use, ...args) {
  return page.evaluate(`(${(({name, store}, use, args) => new Promise((resolve, reject) => {
    const opening = indexedDB.open(name);
    opening.onupgradeneeded = () => {
      const files = opening.result.createObjectStore(store);
      files.createIndex('timestamp', 'timestamp', {unique: false});
    };
    opening.onerror = () => reject(String(opening.error));
    opening.onsuccess = () => {
      const db = opening.result;
      Promise.resolve().then(() => use(db, store, ...args)).then(result => {
        db.close();
        resolve(result);
      }, error => {
        db.close();
        reject(String(error));
      });
    };
  })).toString()})(${JSON.stringify(database)}, ${use}, ${JSON.stringify(args)})`);
}

// The stored entries, each as {key: {contents (bytes or what it is instead), timestamp}}.
export async function storedEntries(page) {
  return inDatabase(page, (db, store) => new Promise((resolve, reject) => {
    const entries = {};
    const transaction = db.transaction(store);
    transaction.onabort = () => reject(transaction.error);
    transaction.oncomplete = () => resolve(entries);
    transaction.objectStore(store).openCursor().onsuccess = event => {
      const cursor = event.target.result;
      if (!cursor) return;
      const value = cursor.value, contents = value && value.contents;
      entries[String(cursor.key)] = {
        contents: ArrayBuffer.isView(contents) && contents.length <= 100000 ? Array.from(contents)
            : ArrayBuffer.isView(contents) ? `${contents.length} bytes` : String(contents),
        timestamp: value && value.timestamp instanceof Date ? 'a date'
                                                            : String(value && value.timestamp),
      };
      cursor.continue();
    };
  }));
}

// The state files in the browser's database (not the page's copy): {name: bytes}.
export async function filesInStorage(page) {
  const files = {};
  for (const [key, {contents}] of Object.entries(await storedEntries(page))) {
    if (key.startsWith(database.folder) && Array.isArray(contents))
      files[key.slice(database.folder.length)] = contents;
  }
  return files;
}

// A page of the game's address that is not the game, for a look at the storage from beside it.
export async function openPlainPage(page, server) {
  await page.goto(`${server.url}plain`, {waitUntil: 'load', timeout: 20000});
}

// Puts entries into the database from a page of the game's address that is not the game:
// `entries(...args)`, run there, gives them as [key, value] pairs. Resolves once they are in.
export async function putEntries(browser, server, entries, ...args) {
  const page = await browser.newPage();
  try {
    await openPlainPage(page, server);
    await inPlainPage(page, (db, store, source, args) => new Promise((resolve, reject) => {
      const transaction = db.transaction(store, 'readwrite');
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error);
      for (const [key, value] of (0, eval)(source)(...args))
        transaction.objectStore(store).put(value, key);
    }), String(entries), args);
  } finally {
    await page.close();
  }
}

// Deletes every stored entry, from a page of the game's address that is not the game.
export async function clearStorage(browser, server) {
  const page = await browser.newPage();
  try {
    await openPlainPage(page, server);
    await inPlainPage(page, (db, store) => new Promise((resolve, reject) => {
      const transaction = db.transaction(store, 'readwrite');
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error);
      transaction.objectStore(store).clear();
    }));
  } finally {
    await page.close();
  }
}

// State files put into the storage before the game that is tested starts: {name: bytes}.
export async function storeFiles(browser, server, files) {
  const entries = (folder, files) => Object.entries(files).map(([name, bytes]) => [
    folder + name, {timestamp: new Date(), mode: 0o100666, contents: Uint8Array.from(bytes)},
  ]);
  await putEntries(browser, server, entries, database.folder, files);
}
