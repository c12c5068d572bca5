// The page as a site in the system's headless Chromium: played offline once visited, what it
// says when something it needs is missing, its manifest, and another game after EXIT. Each test
// that takes files away or stops the server has a server and a copy of the site of its own.
import assert from 'node:assert/strict';
import {createHash} from 'node:crypto';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import * as game from './game-page.mjs';
import {onNewProfile, storedFile, waitForStored} from './game-page.mjs';
import {clock} from './simulator.mjs';

let server;
before(async () => {
  server = await game.startServer();
});
after(() => server.stop());

// The site's files, as the build made them (no build directories), in a folder of their own,
// changed by `change(folder)`; served until `use({server, folder})` ends.
async function onCopyOfTheSite(change, use) {
  const folder = mkdtempSync(join(tmpdir(), 'korvanex-site-'));
  let copy = null;
  try {
    for (const path of game.pageFiles)
      cpSync(join(game.webBuild, path), join(folder, path), {recursive: true});
    change(folder);
    copy = await game.startServer(folder);
    await use({server: copy, folder});
  } finally {
    if (copy) copy.stop();
    rmSync(folder, {recursive: true, force: true});
  }
}

// Waits until the page's service worker has kept the files and taken over.
async function waitForOfflineFiles(page) {
  await game.within(20000, page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    const worker = registration.active;
    while (worker.state !== 'activated')
      await new Promise(resolve => worker.addEventListener('statechange', resolve, {once: true}));
  }), 'the service worker to take over');
}

// The page's caches: {name: {path: sha256 of the body}}.
async function cachedFiles(page) {
  return page.evaluate(async () => {
    const hex = buffer =>
        Array.from(new Uint8Array(buffer), b => b.toString(16).padStart(2, '0')).join('');
    const caches_ = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      caches_[name] = {};
      for (const request of await cache.keys()) {
        const body = await (await cache.match(request)).arrayBuffer();
        caches_[name][new URL(request.url).pathname] =
            hex(await crypto.subtle.digest('SHA-256', body));
      }
    }
    return caches_;
  });
}

const sha256Of = path => createHash('sha256').update(readFileSync(path)).digest('hex');

test('after one visit the game starts offline, from the files of its build', {timeout: 90000},
     async () => {
       await onCopyOfTheSite(() => {}, async ({server, folder}) => {
         await onNewProfile(async launch => {
           const browser = await launch();
           const {page} = await game.openGame(browser, server);
           await game.waitForPicture(page);
           await waitForOfflineFiles(page);
           // One cache, holding every file the page asks for as the build made it.
           const kept = await cachedFiles(page);
           assert.equal(Object.keys(kept).length, 1, `the caches ${Object.keys(kept)}`);
           const expected = {};
           for (const path of game.pageFiles.filter(path => path !== '/service_worker.js'))
             expected[path] = sha256Of(join(folder, path));
           assert.deepEqual(Object.values(kept)[0], expected, 'the files kept');

           server.stop();
           const offline = [
             ['the page reloaded', async () => {
                await page.reload({waitUntil: 'load'});
                return page;
              }],
             ['the site\'s address in a new tab', async () => {
                const tab = await browser.newPage();
                await tab.goto(server.url, {waitUntil: 'load', timeout: 20000});
                return tab;
              }],
           ];
           for (const [how, open] of offline) {
             const shown = await open();
             await game.waitForPicture(shown);
             // The speed screen: ENTER on it stores the speed, and the game goes on.
             await game.tap(shown, 'Enter');
             await waitForStored(shown, 1);
             assert.ok((await storedFile(shown, 'speed.spa')).length > 0, `${how}: the speed`);
             assert.equal(await shown.$eval('#loading', e => e.classList.contains('failed')),
                          false, `${how}: the page says it cannot start`);
           }
         });
       });
     });

test('a host halfway through an update: the files are not kept, the game plays on',
     {timeout: 60000}, async () => {
       // The style of another build beside this build's worker.
       await onCopyOfTheSite(folder => {
         writeFileSync(join(folder, 'page.css'),
                       readFileSync(join(folder, 'page.css'), 'utf8') + '\n/* another build */\n');
       }, async ({server}) => {
         await onNewProfile(async launch => {
           const browser = await launch();
           const {page} = await game.openGame(browser, server);
           await game.waitForPicture(page);
           const state = await game.within(20000, page.evaluate(async () => {
             // As the page registers it (a failed one leaves no registration to look at).
             const registration = await navigator.serviceWorker.register('service_worker.js');
             const worker =
                 registration.installing || registration.waiting || registration.active;
             if (!worker) return 'none';
             while (!['redundant', 'activated'].includes(worker.state))
               await new Promise(resolve => worker.addEventListener('statechange', resolve,
                                                                      {once: true}));
             return worker.state;
           }), 'the service worker to settle');
           assert.equal(state, 'redundant', 'the worker of files unlike its digests');
           assert.deepEqual(await cachedFiles(page), {}, 'the caches');
           await game.tap(page, 'Enter');
           await waitForStored(page, 1);
         });
       });
     });

// The site's next build, as far as the service worker can tell: a style of its own, and the
// worker that lists its digest under a new version.
function deployNextBuild(folder) {
  const style = join(folder, 'page.css');
  const before = sha256Of(style);
  writeFileSync(style, readFileSync(style, 'utf8') + '\n/* the next build */\n');
  const worker = join(folder, 'service_worker.js');
  const source = readFileSync(worker, 'utf8');
  const next = source.replace(before, sha256Of(style)).replace(/version: '[0-9a-f]+'/,
                                                                "version: 'next'");
  assert.notEqual(next, source, 'the worker\'s list of digests');
  writeFileSync(worker, next);
}

test('an update is used whole, once no page of the build before is open', {timeout: 90000},
     async () => {
       await onCopyOfTheSite(() => {}, async ({server, folder}) => {
         await onNewProfile(async launch => {
           const browser = await launch();
           const {page} = await game.openGame(browser, server);
           await game.waitForPicture(page);
           await waitForOfflineFiles(page);
           const first = await cachedFiles(page);
           deployNextBuild(folder);
           // What a page started now gets: the caches' names, and the style it was served.
           const styleServed = async tab => tab.evaluate(async () => {
             const response = await fetch('page.css');
             return (await response.text()).includes('the next build') ? 'next' : 'first';
           });
           const open = async () => {
             const tab = await browser.newPage();
             await tab.goto(`${server.url}korvanex.html`, {waitUntil: 'load', timeout: 20000});
             await game.waitForPicture(tab);
             return tab;
           };
           // A second page while the first is open: the first build still, its files together.
           const second = await open();
           await game.within(20000, second.evaluate(async () => {
             const registration = await navigator.serviceWorker.getRegistration();
             await registration.update();
             const worker = registration.installing || registration.waiting;
             while (worker && !['installed', 'redundant'].includes(worker.state))
               await new Promise(resolve => worker.addEventListener('statechange', resolve,
                                                                      {once: true}));
           }), 'the next build to be fetched');
           assert.equal(await styleServed(second), 'first', 'beside a page of the first build');
           const both = await cachedFiles(second);
           assert.deepEqual(Object.keys(both).sort(),
                            [...Object.keys(first), 'korvanex-next'].sort(), 'the caches');
           // Every page closed, the next start is the next build's, and the first is dropped.
           await second.close();
           await page.close();
           const third = await open();
           await waitForOfflineFiles(third);
           assert.equal(await styleServed(third), 'next', 'once the first build\'s pages closed');
           await third.waitForFunction(
               async () => (await caches.keys()).join() === 'korvanex-next', {timeout: 10000});
         });
       });
     });

// What the player reads where the page said it was loading, once it has said it (the spinner
// gone), or the line below the picture.
const failureShown = page => page.waitForFunction(() => {
  const loading = document.getElementById('loading');
  return loading.classList.contains('failed') && !loading.hidden &&
         getComputedStyle(loading, '::after').display === 'none';
}, {timeout: 20000});
const loadingText = page => page.$eval('#loading', element => element.textContent);
// One sentence: a capital first, a full stop last and none between.
const oneSentence = text => /^[A-Z]/.test(text) && text.endsWith('.') && !/\.\s/.test(text);

test('a file or a part of the browser missing: the page says so in a sentence', {timeout: 90000},
     async () => {
       const remove = name => folder => rmSync(join(folder, name));
       const withoutGlobals = (...names) => page => page.evaluateOnNewDocument(names => {
         for (const name of names) delete window[name];
       }, names);
       const cases = [
         {what: 'korvanex.js not found', change: remove('korvanex.js'), says: /korvanex\.js/},
         {what: 'korvanex.wasm not found', change: remove('korvanex.wasm'),
          says: /korvanex\.wasm/},
         {what: 'no WebAssembly', beforeLoad: withoutGlobals('WebAssembly'),
          says: /no WebAssembly/},
         {what: 'the sound\'s file not found', change: remove('speaker_worklet.js'),
          notice: /sound of the game did not load/},
         {what: 'no sound in the browser',
          beforeLoad: withoutGlobals('AudioContext', 'webkitAudioContext'),
          notice: /no sound/},
       ];
       for (const {what, change = () => {}, beforeLoad = null, says, notice} of cases) {
         await onCopyOfTheSite(change, async ({server}) => {
           await onNewProfile(async launch => {
             const browser = await launch();
             const {page} = await game.openGame(browser, server, '', null, beforeLoad);
             if (says) {
               await failureShown(page);
               const text = await loadingText(page);
               assert.match(text, says, `${what}: the page says "${text}"`);
               assert.ok(oneSentence(text), `${what}: one sentence, "${text}"`);
               return;
             }
             // The game plays on without sound, and says so once a key would start it.
             await game.waitForPicture(page);
             await game.tap(page, 'Enter');
             await waitForStored(page, 1);
             await page.waitForFunction(() => !document.getElementById('notice').hidden,
                                        {timeout: 10000});
             const text = await page.$eval('#notice', element => element.textContent);
             assert.match(text, notice, `${what}: the page says "${text}"`);
             assert.ok(oneSentence(text), `${what}: one sentence, "${text}"`);
           });
         });
       }
     });

test('without JavaScript the page says the game needs it', {timeout: 30000}, async () => {
  await onNewProfile(async launch => {
    const browser = await launch();
    const page = await browser.newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(`${server.url}korvanex.html`, {waitUntil: 'load', timeout: 20000});
    const session = await page.createCDPSession();
    const {root} = await session.send('DOM.getDocument', {depth: -1, pierce: true});
    const {nodeId} = await session.send('DOM.querySelector', {nodeId: root.nodeId,
                                                              selector: '#no-script'});
    assert.ok(nodeId, 'the sentence for a page without scripts');
    const {outerHTML} = await session.send('DOM.getOuterHTML', {nodeId});
    assert.match(outerHTML, /needs JavaScript/);
  });
});

test('the manifest names the site and icons of every size it lists', {timeout: 30000},
     async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         const {page, problems} = await game.openGame(browser, server);
         const manifest = await page.evaluate(async () => {
           const link = document.querySelector('link[rel=manifest]');
           const response = await fetch(link.href);
           const manifest = await response.json();
           const icons = [];
           for (const icon of manifest.icons) {
             const image = await createImageBitmap(await (await fetch(
                 new URL(icon.src, link.href))).blob());
             icons.push({sizes: icon.sizes, found: `${image.width}x${image.height}`});
           }
           return {
             type: response.headers.get('Content-Type'),
             name: manifest.name,
             start: new URL(manifest.start_url, link.href).href,
             icons,
           };
         });
         assert.equal(manifest.type, 'application/manifest+json');
         assert.equal(manifest.name, 'KORVANEX');
         assert.equal(manifest.start, server.url, 'where the game starts');
         for (const {sizes, found} of manifest.icons) assert.equal(found, sizes, 'an icon');
         for (const size of ['192x192', '512x512'])
           assert.ok(manifest.icons.some(icon => icon.sizes === size), `an icon of ${size}`);
         assert.deepEqual(problems, []);
       });
     });

test('after EXIT the page offers another game, which starts from the stored files',
     {timeout: 200000}, async () => {
       const choices = [
         ['a click on "Play again"', button => button.click()],
         ['ENTER, the button having the focus', (button, page) => page.keyboard.press('Enter')],
       ];
       for (const [how, choose] of choices) {
         await onNewProfile(async launch => {
           const browser = await launch();
           const {page, problems} = await game.openGame(browser, server, `record&clock=${clock}`);
           const keys = [...game.toMenu, 'DOWN', 'DOWN', 'DOWN', 'DOWN', 'DOWN', 'SPACE'];
           await game.typeWhereTheGameWaits(page, keys);
           await game.waitForKeyWait(page);
           await game.tap(page, 'Enter');  // the closing screen
           await page.waitForFunction(() => Module.korvanex.exitStatus !== null,
                                      {timeout: 10000});
           const speed = await storedFile(page, 'speed.spa');
           const again = await page.$('#play-again');
           assert.ok(await again.isVisible(), `${how}: the button is shown`);
           assert.equal(await again.evaluate(element => element.textContent), 'Play again');
           await Promise.all([page.waitForNavigation({waitUntil: 'load', timeout: 20000}),
                              choose(again, page)]);
           await game.waitForPicture(page);
           assert.equal(await page.evaluate(() => Module.korvanex.exitStatus), null,
                        `${how}: the new game runs`);
           assert.equal(await page.$eval('#ended', element => element.hidden), true,
                        `${how}: the page no longer says the game has ended`);
           assert.deepEqual(await storedFile(page, 'speed.spa'), speed, `${how}: the speed`);
           assert.deepEqual(problems, []);
         });
       }
     });
