// The page's stored files in the system's headless Chromium: two tabs of the game, a storage that
// is full or busy, damaged entries, and the page's menu. `node storage-test.mjs` after
// scripts/build-web.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {after, before, test} from 'node:test';

import * as game from './game-page.mjs';
import {filesInStorage, onNewProfile, storedEntries, storedFile, waitForKeyWait, waitForPicture,
        waitForStored} from './game-page.mjs';
import {quickTap} from './key-log.mjs';

// A player's tap, a tenth of a second: the speed screen, which waits its speed between its looks
// at ENTER, sees it.
const tap = game.tap;

let server;
before(async () => {
  server = await game.startServer();
});
after(() => server.stop());

function assertNoProblems(problems) {
  assert.deepEqual(problems, [], 'errors or requests on the page');
}

const dashes = count => Array(count).fill('-'.charCodeAt(0));
// The speed 200: frames of 20 ms, so that the intro passes in half the default speed's time.
const quickSpeed = {'speed.spa': dashes(200)};

// The storage's line on the page: '' while it says nothing.
const noteOf = page => page.$eval('#storage-note', note => note.hidden ? '' : note.textContent);
async function waitForNote(page, pattern) {
  try {
    await page.waitForFunction(source => {
      const note = document.getElementById('storage-note');
      return note && !note.hidden && new RegExp(source).test(note.textContent);
    }, {timeout: 20000}, pattern.source);
  } catch {
    assert.fail(`the page says "${await noteOf(page)}", not ${pattern}`);
  }
}

// Waits until the game has ended this many more frames of play (the page records them).
async function waitForMoreFrames(page, frames) {
  const seen = await page.evaluate(() => Module.korvanex.frameEnds.length);
  await page.waitForFunction((until) => Module.korvanex.frameEnds.length >= until,
                             {timeout: 30000}, seen + frames);
}

// Holds a key in play for a fifth of a second, over a few frames' ends, so that a frame sees it.
async function holdInPlay(page, key) {
  await page.keyboard.down(key);
  await game.sleep(200);
  await page.keyboard.up(key);
}

// Taps each key once the game waits for one (a screen that spins sees the shortest tap).
async function tapWhereTheGameWaits(page, keys) {
  for (const key of keys) {
    await waitForKeyWait(page);
    await quickTap(page, key);
  }
}

// From the speed screen to the menu, and the sounds turned off there: the settings file.
const soundsOff = ['Enter', 'ArrowDown', 'Space'];

test('two tabs of the game: what one stored, the other neither loses nor misses',
     {timeout: 150000}, async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         await game.storeFiles(browser, server, quickSpeed);
         const other = await game.openGame(browser, server, 'record');
         await waitForPicture(other.page);
         const saver = await game.openGame(browser, server, 'record');
         // Into play (GAME in the menu), where F2 and Y save the game.
         await saver.page.bringToFront();
         await waitForPicture(saver.page);
         await tap(saver.page, 'Enter');
         await tapWhereTheGameWaits(saver.page, ['Enter', 'Space']);
         await waitForMoreFrames(saver.page, 25);
         await holdInPlay(saver.page, 'F2');
         await tapWhereTheGameWaits(saver.page, ['KeyY']);
         await saver.page.waitForFunction(() => {
           try {
             return Module.FS.stat('/korvanex/korvanex.sav') && !Module.korvanex.storing;
           } catch {
             return false;
           }
         }, {timeout: 30000});
         const saved = await storedFile(saver.page, 'korvanex.sav');
         assert.deepEqual((await filesInStorage(saver.page))['korvanex.sav'], saved,
                          'the saved game in storage');

         // The other tab, opened before the game was saved, turns the sounds off.
         await other.page.bringToFront();
         await tap(other.page, 'Enter');
         await tapWhereTheGameWaits(other.page, soundsOff);
         await waitForKeyWait(other.page);
         await waitForStored(other.page, 2);
         const settings = await storedFile(other.page, 'korvanex.snd');
         assert.deepEqual(settings, [5, 4, 2, 1], 'the settings: the sounds off');
         const files = await filesInStorage(other.page);
         assert.deepEqual(files['korvanex.sav'], saved,
                          'the saved game, after the other tab stored');
         assert.deepEqual(files['korvanex.snd'], settings, 'the other tab\'s settings');
         // Each tab's folder holds what the other stored, as a folder on a disk shared by two
         // games would: F3 in the other tab loads the game saved in the first.
         assert.deepEqual(await storedFile(other.page, 'korvanex.sav'), saved,
                          'the saved game in the other tab\'s folder');
         try {
           await saver.page.waitForFunction(settings => {
             try {
               return Module.FS.readFile('/korvanex/korvanex.snd').join() === settings.join();
             } catch {
               return false;
             }
           }, {timeout: 20000}, settings);
         } catch {
           assert.fail(`the settings in the first tab's folder: ${
               await storedFile(saver.page, 'korvanex.snd')}`);
         }
         assertNoProblems(saver.problems);
         assertNoProblems(other.problems);
       });
     });

test('a full storage is said on the page; the game plays on, and says when a store succeeds',
     {timeout: 90000}, async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         const {page, problems} = await game.openGame(browser, server);
         await waitForPicture(page);
         const origin = new URL(server.url).origin;
         const devtools = await page.createCDPSession();
         await devtools.send('Storage.overrideQuotaForOrigin', {origin, quotaSize: 1});
         await tap(page, 'Enter');  // the speed file
         await waitForNote(page, new RegExp('^Could not store speed\\.spa: the browser\'s ' +
                                            'storage for this site is full\\. The game plays on'));
         await waitForKeyWait(page);  // the logo screen: the game went on
         assert.equal((await storedFile(page, 'speed.spa')).length, 400, 'the page\'s copy');
         assert.deepEqual(await filesInStorage(page), {}, 'the files in storage');

         await devtools.send('Storage.overrideQuotaForOrigin', {origin});
         await tapWhereTheGameWaits(page, soundsOff);
         await waitForNote(page, /^The game's files are stored again\.$/);
         await waitForStored(page);
         const files = await filesInStorage(page);
         assert.deepEqual(Object.keys(files).sort(), ['korvanex.snd', 'speed.spa'],
                          'the files in storage: the one that failed, stored with the next');
         assert.deepEqual(files['speed.spa'], dashes(400), 'the speed file');
         assertNoProblems(problems);
       });
     });

// Browsers whose storage is not there, or never answers (an older tab of the game that holds the
// database while another asks for a new layout of it, say): the game starts all the same.
const absentStorages = [
  {what: 'a browser that keeps no files', script: () => {
     Object.defineProperty(window, 'indexedDB', {value: undefined});
   }, reason: 'this browser keeps no files for this page'},
  {what: 'a storage that never answers', script: () => {
     IDBFactory.prototype.open = () => ({});
   }, reason: 'the browser\'s storage does not answer'},
];

test('without a storage that answers, the game starts, plays on, and the page says why',
     {timeout: 120000}, async () => {
       for (const {what, script, reason} of absentStorages) {
         await onNewProfile(async launch => {
           const browser = await launch();
           const {page, problems} = await game.openGame(browser, server, '', null,
                                                        page => page.evaluateOnNewDocument(script));
           await waitForPicture(page, 30000);
           await waitForNote(page, new RegExp(`^The stored files could not be read \\(${
               reason}\\); the game starts without them\\.$`));
           await tap(page, 'Enter');
           await waitForNote(page, new RegExp(`^Could not store speed\\.spa: ${reason}\\.`));
           await waitForKeyWait(page);  // the logo screen
           assert.equal((await storedFile(page, 'speed.spa')).length, 400,
                        `${what}: the page's copy of the speed file`);
           assertNoProblems(problems);
         });
       }
     });

test('a store that waits for the storage does not hold up the game', {timeout: 90000},
     async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         const {page, problems} = await game.openGame(browser, server);
         await waitForPicture(page);
         // Another page of the address keeps the storage busy, as a long store of its own would.
         const busy = await browser.newPage();
         await game.openPlainPage(busy, server);
         await busy.evaluate(({name, store}) => new Promise((resolve, reject) => {
           const opening = indexedDB.open(name);
           opening.onerror = () => reject(String(opening.error));
           opening.onsuccess = () => {
             const transaction = opening.result.transaction(store, 'readwrite');
             const files = transaction.objectStore(store);
             window.letGo = false;
             const keepBusy = () => {
               if (!window.letGo) files.get('nothing').onsuccess = keepBusy;
             };
             keepBusy();
             window.done = new Promise(done => transaction.oncomplete = done);
             resolve();
           };
         }), game.database);
         await page.bringToFront();
         await tap(page, 'Enter');  // the speed file
         await waitForKeyWait(page);  // the logo screen
         assert.equal(await page.evaluate(() => Module.korvanex.storing), true,
                      'the speed file still waits to be stored');
         await busy.evaluate(() => {
           window.letGo = true;
           return window.done;
         });
         await waitForStored(page, 1);
         assert.deepEqual(await filesInStorage(page), {'speed.spa': dashes(400)},
                          'the files in storage');
         assert.equal(await noteOf(page), '', 'the storage\'s line');
         assertNoProblems(problems);
       });
     });

// Entries as they may be found in the storage, damaged by a browser, an extension or a hand.
const file = bytes => `({timestamp: new Date(), mode: 0o100644, contents: Uint8Array.from(${
    JSON.stringify(bytes)})})`;
const damages = [
  {what: 'a time that is no date', entries: {'/korvanex/speed.spa': `({timestamp: 'yesterday',
      mode: 0o100644, contents: Uint8Array.from(${JSON.stringify(dashes(300))})})`},
   note: '', folder: {'speed.spa': dashes(300)}, stored: ['/korvanex/speed.spa']},
  {what: 'contents that are null', entries: {'/korvanex/korvanex.sav':
      '({timestamp: new Date(), mode: 0o100644, contents: null})'},
   note: /^A damaged stored file was dropped: korvanex\.sav\.$/, folder: {'korvanex.sav': null}},
  {what: 'contents that are a number', entries: {'/korvanex/korvanex.snd':
      '({timestamp: new Date(), mode: 0o100644, contents: 7})'},
   note: /^A damaged stored file was dropped: korvanex\.snd\.$/, folder: {'korvanex.snd': null}},
  {what: 'a folder where the speed file goes', entries: {'/korvanex/speed.spa':
      '({timestamp: new Date(), mode: 0o40755})'},
   note: /^A damaged stored file was dropped: speed\.spa\.$/, folder: {'speed.spa': null}},
  {what: 'no entry at all, a text', entries: {'/korvanex/korvanex.sav': '"1"'},
   note: /^A damaged stored file was dropped: korvanex\.sav\.$/, folder: {'korvanex.sav': null}},
  {what: 'a file in a folder of the game\'s folder', entries: {'/korvanex/old/korvanex.sav':
      file([49])},
   note: /^A damaged stored file was dropped: old\/korvanex\.sav\.$/,
   folder: {'korvanex.sav': null}},
  {what: 'two at once, beside a sound one', entries: {
      '/korvanex/korvanex.sav': '({contents: null})', '/korvanex/korvanex.snd': '(null)',
      '/korvanex/speed.spa': file(dashes(250))},
   note: /^2 damaged stored files were dropped: korvanex\.sav, korvanex\.snd\.$/,
   folder: {'korvanex.sav': null, 'korvanex.snd': null, 'speed.spa': dashes(250)},
   stored: ['/korvanex/speed.spa']},
  {what: 'many, one of a long name', entries: Object.fromEntries([
      ['/korvanex/' + '0'.repeat(300), file([1])],
      ...['a', 'b', 'c', 'd'].map(name => [`/korvanex/${name}`, '({contents: 1})'])]),
   note: /^5 damaged stored files were dropped: 0{39}…, a, b, 2 more\.$/, folder: {}},
  {what: 'an entry of no file of the game\'s folder, left alone', entries: {
      '/elsewhere/speed.spa': file(dashes(10))},
   note: '', folder: {'speed.spa': null}, stored: ['/elsewhere/speed.spa']},
];

test('damaged stored entries are dropped, each said on the page, and the game plays on',
     {timeout: 240000}, async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         for (const damage of damages) {
           await game.clearStorage(browser, server);
           await game.putEntries(browser, server, (entries) => Object.entries(entries).map(
               ([key, source]) => [key, (0, eval)(source)]), damage.entries);
           const {page, problems} = await game.openGame(browser, server);
           await waitForPicture(page);
           if (damage.note) await waitForNote(page, damage.note);
           else assert.equal(await noteOf(page), '', `${damage.what}: the storage's line`);
           for (const [name, bytes] of Object.entries(damage.folder))
             assert.deepEqual(await storedFile(page, name), bytes, `${damage.what}: ${name}`);
           // Dropped from the storage too, to be said only once.
           await page.waitForFunction(() => !Module.korvanex.storing, {timeout: 20000});
           assert.deepEqual(Object.keys(await storedEntries(page)).sort(), damage.stored || [],
                            `${damage.what}: the entries left in storage`);
           // The speed screen takes ENTER, and the speed file is stored.
           const speed = damage.folder['speed.spa'] || dashes(400);
           await tap(page, 'Enter');
           await waitForStored(page, 1);
           await waitForKeyWait(page);
           assert.deepEqual((await filesInStorage(page))['speed.spa'], speed,
                            `${damage.what}: the speed file stored`);
           assertNoProblems(problems);
           await page.close();
         }
       });
     });

test('a stored speed file larger than the game reads is read as the game reads one; the menu ' +
         'deletes the stored files after asking',
     {timeout: 120000}, async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         const size = 60 * 1000 * 1000;
         await game.putEntries(browser, server, (key, size) => [[key, {
           timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(size).fill(45)}]],
                               '/korvanex/speed.spa', size);
         const {page, problems} = await game.openGame(browser, server);
         await waitForPicture(page);
         assert.equal(await page.evaluate(() => Module.FS.stat('/korvanex/speed.spa').size), size,
                      'the speed file in the game\'s folder');
         assert.equal(await noteOf(page), '', 'the storage\'s line');
         // The speed screen's ball now takes hours a step; the menu is the way out.
         const shown = id => page.$eval(id, element => !element.hidden);
         await page.click('#menu-reset');
         assert.equal(await shown('#menu-question'), true, 'the question');
         await page.click('#menu-keep');
         assert.deepEqual([await shown('#menu-question'), await shown('#menu-reset')],
                          [false, true], 'after "Keep them": the question, the button');
         assert.deepEqual(Object.keys(await storedEntries(page)), ['/korvanex/speed.spa'],
                          'the entries kept');
         await page.click('#menu-reset');
         await Promise.all([page.waitForNavigation({waitUntil: 'load', timeout: 30000}),
                            page.click('#menu-delete')]);
         await waitForPicture(page);
         assert.deepEqual(await storedEntries(page), {}, 'the entries after "Delete them"');
         assert.equal(await storedFile(page, 'speed.spa'), null, 'the folder after the reload');
         await tap(page, 'Enter');
         await waitForStored(page, 1);
         assert.deepEqual(await filesInStorage(page), {'speed.spa': dashes(400)},
                          'the default speed, stored');
         assertNoProblems(problems);
       });
     });

test('the menu: mute, held for the next visit; the version; the keys; a click leaves the keys ' +
         'to the game',
     {timeout: 90000}, async () => {
       const version = readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8')
                           .match(/project\(korvanex VERSION (\S+)/)[1];
       await onNewProfile(async launch => {
         const browser = await launch();
         const {page, problems} = await game.openGame(browser, server);
         await waitForPicture(page);
         assert.equal(await page.$eval('#menu-version', element => element.textContent),
                      `KORVANEX ${version}`, 'the version');
         assert.equal(await page.$eval('#menu-keys', link => link.getAttribute('href')), '#keys',
                      'the link to the keys');
         assert.ok(await page.$('#keys kbd'), 'the keys it links to');
         const mute = () => page.evaluate(() => [
           document.getElementById('menu-mute').getAttribute('aria-pressed'),
           document.getElementById('menu-mute').textContent, Module.korvanex.sound.muted()]);
         assert.deepEqual(await mute(), ['false', 'Mute', false], 'at the start');
         await page.click('#menu-mute');
         assert.deepEqual(await mute(), ['true', 'Unmute', true], 'muted');
         // The keys go on to the game, not to the button clicked: ENTER passes the speed screen.
         await tap(page, 'Enter');
         await waitForKeyWait(page);
         await tap(page, 'Space');
         assert.deepEqual(await mute(), ['true', 'Unmute', true], 'muted, after ENTER and SPACE');
         await waitForStored(page, 1);
         await page.reload({waitUntil: 'load'});
         await waitForPicture(page);
         assert.deepEqual(await mute(), ['true', 'Unmute', true], 'muted after a reload');
         await page.click('#menu-mute');
         await page.reload({waitUntil: 'load'});
         await waitForPicture(page);
         assert.deepEqual(await mute(), ['false', 'Mute', false], 'the sound on after a reload');
         assertNoProblems(problems);
       });
     });

// What reaches the sound device, heard through an analyser put before it: the loudest sample
// since `window.korvanexHeard` was last set to 0, sampled every 10 ms.
function listenToTheDevice() {
  const connect = AudioNode.prototype.connect;
  window.korvanexHeard = 0;
  AudioNode.prototype.connect = function(target, ...rest) {
    if (!(target instanceof AudioDestinationNode)) return connect.call(this, target, ...rest);
    const analyser = this.context.createAnalyser();
    connect.call(this, analyser);
    connect.call(analyser, target);
    const samples = new Float32Array(analyser.fftSize);
    setInterval(() => {
      analyser.getFloatTimeDomainData(samples);
      for (const sample of samples) window.korvanexHeard = Math.max(window.korvanexHeard,
                                                                      Math.abs(sample));
    }, 10);
    return target;
  };
}

test('the menu\'s mute silences what reaches the device while the game sounds, and Unmute ' +
         'brings it back',
     {timeout: 90000}, async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         await game.storeFiles(browser, server, quickSpeed);
         const {page, problems} = await game.openGame(browser, server, 'record', null,
                                                      page => page.evaluateOnNewDocument(
                                                          listenToTheDevice));
         await waitForPicture(page);
         await page.click('#menu-mute');
         await tap(page, 'Enter');  // the sound starts
         await tapWhereTheGameWaits(page, ['Enter', 'Space']);  // the logo, GAME: play
         // The speaker sounds in play (it says so when recording), and nothing is heard.
         await page.evaluate(() => {
           Module.korvanex.sound.loudest = 0;
           window.korvanexHeard = 0;
         });
         await page.waitForFunction(() => Module.korvanex.sound.loudest > 0.1, {timeout: 20000});
         const taken = await page.evaluate(() => Module.korvanex.sound.changesTaken);
         await page.waitForFunction(taken => Module.korvanex.sound.changesTaken > taken + 10,
                                    {timeout: 20000}, taken);
         assert.equal(await page.evaluate(() => window.korvanexHeard), 0, 'heard while muted');
         await page.click('#menu-mute');
         try {
           await page.waitForFunction(() => window.korvanexHeard > 0.1, {timeout: 20000});
         } catch {
           assert.fail(`after Unmute the device hears at most ${
               await page.evaluate(() => window.korvanexHeard)}`);
         }
         assertNoProblems(problems);
       });
     });
