// The web page in the system's headless Chromium against the simulator of the same tree:
// `node browser-test.mjs` after scripts/build-web and the native build (build/korvanex-sim).
import assert from 'node:assert/strict';
import {availableParallelism} from 'node:os';
import {after, before, test as nodeTest} from 'node:test';

import * as game from './game-page.mjs';
import {storedFile, waitForStored} from './game-page.mjs';
import {keyScriptOf, lateKeys, logKeysAndFrames, quickTap, readKeysAndTones, readLog,
        waitForFrames} from './key-log.mjs';
import {clock, runSimulator, simulate, simulatedSpeed} from './simulator.mjs';

// The canvas against a screenshot: at the middle of each of the screen's pixels on the canvas
// (the window is large enough for each to cover three canvas pixels or more, so that the crisp
// rule shows its own colour there), and black bars all round the picture. The pixels that differ.
// The canvas as it is, or a copy of it taken before (see key-log.mjs).
async function differingPixels(page, shot, snapshot = null) {
  const {size, place, samples, bars} = await page.evaluate((width, height, snapshot) => {
    const live = document.getElementById('screen');
    const canvas = snapshot ? window.korvanexSnapshots[snapshot] : live;
    const data = snapshot ? canvas.data
                          : live.getContext('2d').getImageData(0, 0, live.width, live.height).data;
    const [x, y, w, h] = snapshot ? canvas.place : Module.korvanex.place;
    const at = (px, py) => Array.from(data.subarray((py * canvas.width + px) * 4,
                                                    (py * canvas.width + px) * 4 + 3));
    const samples = [];
    for (let sy = 0; sy < height; ++sy)
      for (let sx = 0; sx < width; ++sx)
        samples.push(...at(x + Math.floor((sx + 0.5) * w / width),
                           y + Math.floor((sy + 0.5) * h / height)));
    const bars = [];
    for (let py = 0; py < canvas.height; ++py) {
      for (let px = 0; px < canvas.width; ++px) {
        if (px >= x && px < x + w && py >= y && py < y + h) continue;
        const colour = at(px, py);
        if (colour.some(v => v !== 0) && bars.length < 5) bars.push(`(${px},${py}) ${colour}`);
      }
    }
    return {size: [canvas.width, canvas.height], place: [x, y, w, h], samples, bars};
  }, shot.width, shot.height, snapshot);
  assert.ok(place[2] >= shot.width * 3 && place[3] >= shot.height * 3,
            `the picture's place ${place} on a canvas of ${size}`);
  const differing = [];
  for (let i = 0; i < shot.width * shot.height; ++i) {
    const seen = samples.slice(i * 3, i * 3 + 3), expected = [...shot.rgb.subarray(i * 3, i * 3 + 3)];
    if (seen.some((v, c) => v !== expected[c]))
      differing.push(`(${i % shot.width},${Math.floor(i / shot.width)}) ${seen} for ${expected}`);
  }
  for (const pixel of bars) differing.push(`the bar's pixel ${pixel} is not black`);
  return differing;
}

// Every test has a browser and a profile of its own, and so they run side by side, as many at
// once as KORVANEX_BROWSERS says (by default one for each four processors); those that measure
// the page's pace against the real clock (`alone: true`) run one at a time before the others, so
// that no other browser's work is in what they measure. Each is declared here and run at the end.
const browsersAtOnce =
    Number(process.env.KORVANEX_BROWSERS) || Math.max(1, Math.floor(availableParallelism() / 4));
const declared = [];
function test(name, options, body) {
  declared.push({name, options, body});
}

let server;
before(async () => {
  server = await game.startServer();
});
after(() => server.stop());

// Runs `use(launch)` on a new profile: `launch()` starts a browser on it. Every browser started
// is closed at the end, whatever happens, and the profile removed.
async function onNewProfile(use) {
  const profile = game.newProfile();
  const browsers = [];
  try {
    await use(async () => {
      const browser = await game.launchBrowser(profile);
      browsers.push(browser);
      return browser;
    });
  } finally {
    for (const browser of browsers) await browser.close().catch(() => {});
    game.removeProfile(profile);
  }
}

function assertNoProblems(problems) {
  assert.deepEqual(problems, [], 'errors or requests on the page');
}

// The page plays the simulator's game: keys given only where the game waits for them (the
// first on the speed screen, whose ENTER ends it whenever it comes), so the two runs meet.
const toMenu = game.toMenu;
const scripts = [
  {name: 'through the intro to the main menu', keys: toMenu},
  {name: 'a wave from the menu to its game over', keys: [...toMenu, 'SPACE']},
  {name: 'the wave again with CTRL after the game over', keys: [...toMenu, 'SPACE', 'CTRL']},
  {name: 'the sounds turned off in the menu', keys: [...toMenu, 'DOWN', 'SPACE']},
];
const simulatedGap = 60;  // seconds of the simulator's time between two keys

for (const script of scripts) {
  test(`the same game as the simulator: ${script.name}`, {timeout: 150000}, async () => {
    const last = 1 + simulatedGap * (script.keys.length - 1);
    const expected = simulate(script.keys.map((key, i) => `${1 + simulatedGap * i} tap ${key}`),
                              {until: last + simulatedGap, shotAt: last + simulatedGap - 1});
    await onNewProfile(async launch => {
      const browser = await launch();
      const {page, problems} = await game.openGame(browser, server, `record&clock=${clock}`);
      await game.typeWhereTheGameWaits(page, script.keys);
      await game.waitForKeyWait(page);
      const tones = await page.evaluate(() => Module.korvanex.tones);
      assert.deepEqual(tones, expected.tones, 'the speaker\'s changes, in order');
      const differing = await differingPixels(page, expected.shot);
      assert.deepEqual(differing.slice(0, 5), [], `${differing.length} pixels unlike the simulator's`);
      assertNoProblems(problems);
    });
  });
}

test('EXIT leaves its closing screen on the page', {timeout: 150000}, async () => {
  const keys = [...toMenu, 'DOWN', 'DOWN', 'DOWN', 'DOWN', 'DOWN', 'SPACE'];
  const last = 1 + simulatedGap * keys.length;  // the key that ends the program
  const lines = [...keys, 'ENTER'].map((key, i) => `${1 + simulatedGap * i} tap ${key}`);
  const expected = simulate(lines, {until: last + simulatedGap, shotAt: last - 1});
  await onNewProfile(async launch => {
    const browser = await launch();
    // Large enough for three canvas pixels to each of the text screen's.
    const {page, problems} =
        await game.openGame(browser, server, `record&clock=${clock}`, {width: 2000, height: 1600});
    await game.typeWhereTheGameWaits(page, keys);
    await game.waitForKeyWait(page);
    assert.deepEqual((await differingPixels(page, expected.shot)).slice(0, 5), [],
                     'the closing screen');
    await game.tap(page, 'Enter');
    await page.waitForFunction(() => Module.korvanex.exitStatus !== null, {timeout: 10000});
    assert.equal(await page.evaluate(() => Module.korvanex.exitStatus), expected.status,
                 'the exit status');
    await game.sleep(200);
    assert.deepEqual((await differingPixels(page, expected.shot)).slice(0, 5), [],
                     'the screen after EXIT');
    assert.equal(await page.$eval('#ended', element => element.hidden), false,
                 'the page says the game has ended');
    assert.deepEqual(await page.evaluate(() => Module.korvanex.tones), expected.tones,
                     'the speaker\'s changes, in order');
    assertNoProblems(problems);
  });
});

test('a frame of play lasts as long as in the simulator, without drift',
     {timeout: 90000, alone: true}, async () => {
       const expected = simulate(['1 tap ENTER'], {until: 5});
       const period = expected.files['speed.spa'].length * 0.1;  // milliseconds
       await onNewProfile(async launch => {
         const browser = await launch();
         const {page, problems} = await game.openGame(browser, server, `record&clock=${clock}`);
         await game.typeWhereTheGameWaits(page, [...toMenu, 'SPACE']);
         await page.evaluate(() => Module.korvanex.frameEnds = []);
         await game.waitForKeyWait(page);
         const ends = await page.evaluate(() => Module.korvanex.frameEnds);
         const longest = game.longestRunOfFrames(ends, period);
         assert.ok(longest.length > 100, `a run of ${longest.length} frames`);
         const lengths = longest.slice(1).map((t, i) => t - longest[i]).sort((a, b) => a - b);
         const median = lengths[lengths.length >> 1];
         const mean = (longest[longest.length - 1] - longest[0]) / (longest.length - 1);
         assert.ok(Math.abs(median - period) < period * 0.1,
                   `the median frame ${median} ms, the simulator's ${period} ms`);
         assert.ok(Math.abs(mean - period) < period * 0.02,
                   `the mean frame ${mean} ms over ${lengths.length}, the simulator's ${period} ms`);
         assertNoProblems(problems);
       });
     });

test('the speed detection finds what the simulator finds', {timeout: 90000, alone: true},
     async () => {
  await onNewProfile(async launch => {
    const browser = await launch();
    const {page, problems} = await game.openGame(browser, server, `record&clock=${clock}`);
    const {pressed, found} = await game.detectSpeed(page);
    const expected = simulatedSpeed(pressed);
    // The page counts against the real second, on a machine that may be busy with other work
    // (once 431 against 368); a broken clock gives far less (228 against 397 before the deadline
    // clock), which this still refuses.
    assert.ok(Math.abs(found - expected) <= expected * 0.2,
              `the page found the speed ${found}, the simulator ${expected}`);
    assertNoProblems(problems);
  });
});

test('the state files survive a reload and a new browser on the same profile', {timeout: 90000},
     async () => {
       await onNewProfile(async launch => {
         let browser = await launch();
         let {page, problems} = await game.openGame(browser, server);
         await game.waitForPicture(page);
         // A speed of our own on the speed screen, then on.
         await page.keyboard.down('ArrowRight');
         await game.sleep(800);
         await page.keyboard.up('ArrowRight');
         await game.tap(page, 'Enter');
         await waitForStored(page, 1);
         const speed = await storedFile(page, 'speed.spa');
         assert.ok(speed && speed.length > 400, `the speed file holds ${speed && speed.length}`);
         // The settings: the sounds turned off in the menu.
         await game.waitForKeyWait(page);
         await game.tap(page, 'Enter');
         await game.waitForKeyWait(page);
         await game.tap(page, 'ArrowDown');
         await game.waitForKeyWait(page);
         await game.tap(page, 'Space');
         await waitForStored(page, 2);
         const settings = await storedFile(page, 'korvanex.snd');
         assert.ok(settings && settings.length > 0, 'the settings file is stored');
         assertNoProblems(problems);

         await page.reload({waitUntil: 'load'});
         await game.waitForPicture(page);
         assert.deepEqual(await storedFile(page, 'speed.spa'), speed, 'the speed after a reload');
         assert.deepEqual(await storedFile(page, 'korvanex.snd'), settings,
                          'the settings after a reload');
         await browser.close();

         browser = await launch();
         ({page, problems} = await game.openGame(browser, server));
         await game.waitForPicture(page);
         assert.deepEqual(await storedFile(page, 'speed.spa'), speed, 'the speed in a new browser');
         assert.deepEqual(await storedFile(page, 'korvanex.snd'), settings,
                          'the settings in a new browser');
         // The game took the stored speed: ENTER writes it back unchanged.
         await game.tap(page, 'Enter');
         await waitForStored(page, 1);
         assert.deepEqual(await storedFile(page, 'speed.spa'), speed, 'written back by the game');
         const names = await page.evaluate(() => Module.FS.readdir('/korvanex'));
         assert.deepEqual(names.filter(name => !['.', '..'].includes(name)).sort(),
                          ['korvanex.snd', 'speed.spa'], 'the files in storage');
         assertNoProblems(problems);
       });
     });

test('the keys reach the game as the PC keyboard sent them', {timeout: 60000}, async () => {
  await onNewProfile(async launch => {
    const browser = await launch();
    const {page, problems} = await game.openGame(browser, server, 'record');
    await game.waitForPicture(page);
    const bytesOf = async action => {
      await page.evaluate(() => Module.korvanex.keyBytes = []);
      await action();
      return page.evaluate(() => Module.korvanex.keyBytes);
    };
    const cases = [
      ['a letter', () => game.tap(page, 'KeyA'), [0x1e, 0x9e]],
      ['a grey arrow key, with 0xE0', () => game.tap(page, 'ArrowLeft'), [0xe0, 0x4b, 0xe0, 0xcb]],
      ['the keypad\'s ENTER, with 0xE0', () => game.tap(page, 'NumpadEnter'),
       [0xe0, 0x1c, 0xe0, 0x9c]],
      ['the right CTRL, with 0xE0', () => game.tap(page, 'ControlRight'),
       [0xe0, 0x1d, 0xe0, 0x9d]],
      ['the keyboard\'s repeats dropped', async () => {
         await page.keyboard.down('Space');
         await page.keyboard.down('Space');  // a repeat
         await page.keyboard.down('Space');
         await page.keyboard.up('Space');
       }, [0x39, 0xb9]],
      ['F11 kept for fullscreen', () => game.tap(page, 'F11'), []],
      ['Alt+Enter kept for fullscreen, the Alt key the game\'s', async () => {
         await page.keyboard.down('AltLeft');
         await game.tap(page, 'Enter');
         await page.keyboard.up('AltLeft');
       }, [0x38, 0xb8]],
      ['a key held when the page loses the focus let go', async () => {
         await page.keyboard.down('KeyZ');
         await page.evaluate(() => window.dispatchEvent(new Event('blur')));
         await page.keyboard.up('KeyZ');
       }, [0x2c, 0xac]],
    ];
    for (const [what, action, expected] of cases)
      assert.deepEqual(await bytesOf(action), expected, what);
    assertNoProblems(problems);
  });
});

test('the page makes no request beyond its three files', {timeout: 60000}, async () => {
  await onNewProfile(async launch => {
    const browser = await launch();
    const {page, problems, requests} = await game.openGame(browser, server);
    await game.waitForPicture(page);
    await game.tap(page, 'Enter');  // sound starts
    await game.sleep(500);
    assert.deepEqual([...requests].sort(), [...game.pageFiles].sort());
    assert.equal(await page.$eval('#loading', element => element.hidden), true,
                 'the loading indicator is gone');
    assert.equal(await page.evaluate(() => Module.korvanex.sound.kind), 'worklet', 'the sound');
    assertNoProblems(problems);
  });
});

// The speaker works in an audio worklet, or without one (a page served without a secure context
// has none) on the page's thread.
const withoutWorklets = page => page.evaluateOnNewDocument(() => {
  Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', {get: () => undefined});
});
for (const [kind, beforeLoad] of [['worklet', null], ['script', withoutWorklets]]) {
  test(`every tone reaches the speaker (${kind}); the sound rests on a silent waiting screen ` +
           'and wakes with the next tone',
       {timeout: 60000}, async () => {
         await onNewProfile(async launch => {
           const browser = await launch();
           const {page, problems} =
               await game.openGame(browser, server, `record&clock=${clock}`, null, beforeLoad);
           await game.typeWhereTheGameWaits(page, toMenu);  // the sound started
           await game.waitForKeyWait(page);  // the menu, silent, after the intro
           const sound = () => page.evaluate(() => {
             const {tones, tonesBeforeSound, sound} = Module.korvanex;
             return {
               state: sound.state(), sent: sound.changesSent, taken: sound.changesTaken,
               loudest: sound.loudest, tones: tones.length - tonesBeforeSound,
             };
           });
           await page.waitForFunction(() => Module.korvanex.sound.state() === 'suspended',
                                      {timeout: 10000});
           const before = await sound();
           // The tone playing as the sound started, and every tone since.
           assert.equal(before.sent, before.tones + 1, 'changes sent to the speaker');
           assert.equal(before.taken, before.sent, 'changes the speaker took');
           await page.evaluate(() => { Module.korvanex.sound.loudest = 0; });
           await game.tap(page, 'Space');  // play, with its tones
           await page.waitForFunction(
               taken => Module.korvanex.sound.state() === 'running' &&
                        Module.korvanex.sound.changesTaken > taken + 10,
               {timeout: 10000}, before.taken);
           await game.tap(page, 'Escape');  // the pause: the game waits, the last tones arrive
           await game.waitForKeyWait(page);
           await page.waitForFunction(() => Module.korvanex.sound.changesTaken ===
                                             Module.korvanex.sound.changesSent,
                                      {timeout: 10000});
           const after = await sound();
           assert.equal(after.sent, after.tones + 1, 'changes sent to the speaker in play');
           assert.ok(after.loudest > 0.1, `the speaker sounds in play (loudest ${after.loudest})`);
           assert.equal(await page.evaluate(() => Module.korvanex.sound.kind), kind);
           assertNoProblems(problems);
         });
       });
}

test('a hidden page draws nothing, and draws the game again once shown', {timeout: 60000},
     async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         const {page, problems} = await game.openGame(browser, server, `clock=${clock}`);
         // In play, where every frame draws a new picture.
         await game.typeWhereTheGameWaits(page, [...toMenu, 'SPACE']);
         await game.sleep(500);
         const other = await browser.newPage();
         await other.bringToFront();
         await page.waitForFunction(() => document.hidden, {timeout: 5000});
         const hidden = await page.evaluate(() => Module.korvanex.pictures);
         await game.sleep(1000);
         assert.equal(await page.evaluate(() => Module.korvanex.pictures), hidden,
                      'pictures drawn while the page was hidden');
         await page.bringToFront();
         await page.waitForFunction(pictures => Module.korvanex.pictures > pictures + 5,
                                    {timeout: 5000}, hidden);
         assertNoProblems(problems);
       });
     });

// The state files as the browser's database holds them (not the page's copy): {name: bytes}.
// The database is the storage's, named after the folder the game keeps its files in.
async function filesInStorage(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const opening = indexedDB.open('/korvanex');
    opening.onerror = () => reject(String(opening.error));
    opening.onupgradeneeded = () => reject('the page has no storage');
    opening.onsuccess = () => {
      const database = opening.result;
      const files = {};
      try {
        const cursor = database.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
        cursor.onerror = () => reject(String(cursor.error));
        cursor.onsuccess = () => {
          const entry = cursor.result;
          if (!entry) {
            database.close();
            resolve(files);
            return;
          }
          if (entry.value.contents)
            files[entry.key.replace(/^\/korvanex\//, '')] = Array.from(entry.value.contents);
          entry.continue();
        };
      } catch (error) {
        database.close();
        reject(String(error));
      }
    };
  }));
}

// State files put into a profile's storage before the game that is tested starts, by a page of
// their own that is closed once they are stored.
async function storeFiles(browser, files) {
  const {page, problems} = await game.openGame(browser, server);
  await page.waitForFunction(() => Module.korvanex && Module.korvanex.ready, {timeout: 20000});
  await page.evaluate(files => new Promise((resolve, reject) => {
    for (const [name, bytes] of Object.entries(files))
      Module.FS.writeFile('/korvanex/' + name, Uint8Array.from(bytes));
    Module.FS.syncfs(false, error => error ? reject(String(error)) : resolve());
  }), files);
  assertNoProblems(problems);
  await page.close();
}

// The speed 200: frames of 20 ms, so that the intro passes in half the default speed's time.
const quickSpeed = {'speed.spa': Array(200).fill('-'.charCodeAt(0))};
const keyGap = 30;  // seconds of the simulator's time between two keys where the game waits

// The game on a page that logs its keys and frames (key-log.mjs), on the simulator's calendar.
async function openLoggedGame(browser) {
  return game.openGame(browser, server, `record&clock=${clock}`, null,
                       page => page.evaluateOnNewDocument(logKeysAndFrames));
}

// A browser on the profile with the quick speed stored, and the logged game in it.
async function launchQuickLoggedGame(launch) {
  const browser = await launch();
  await storeFiles(browser, quickSpeed);
  return {browser, ...await openLoggedGame(browser)};
}

// ENTER on the speed screen (the sound started before by a click), then each key once the game
// waits for one: pressed and let go at once, so that no key is still down when the next screen
// reads it.
async function startWith(page, keys) {
  await game.waitForPicture(page);
  // The sound starts first, with a click: the browser's first audio context keeps the page's
  // thread for about 100 ms, which would make that frame long.
  await page.mouse.click(10, 10);
  await game.sleep(300);
  await quickTap(page, 'Enter');
  await tapWhereTheGameWaits(page, keys);
}

async function tapWhereTheGameWaits(page, keys) {
  for (const key of keys) {
    await game.waitForKeyWait(page);
    await quickTap(page, key);
  }
}

// The simulator's run of what the page's log shows, from the state files `start`, with the
// screen at `shotsAt(times)` (the times of the keys placed, [{code, down, t}]) and at the end:
// the page's tones in order and its screen, waiting for a key, checked against it.
async function assertTheSimulatorsGame(page, start, shotsAt = () => []) {
  await game.waitForKeyWait(page);
  const log = await readLog(page);
  const {lines, times, last} = keyScriptOf(
      log, (lines, until) => runSimulator(start, lines, {until}).tones, {gap: keyGap});
  const end = last + keyGap;
  const expected =
      runSimulator(start, lines, {until: end, shotsAt: [...shotsAt(times), end - 1]});
  assert.deepEqual(await page.evaluate(() => Module.korvanex.tones),
                   expected.tones.map(tone => tone.hz), 'the speaker\'s changes, in order');
  const differing = await differingPixels(page, expected.shots[expected.shots.length - 1]);
  assert.deepEqual(differing.slice(0, 5), [], `${differing.length} pixels unlike the simulator's`);
  return {...expected, log, lines, end};
}

// Each key's bytes come between the frame ends around its press; a key pressed in the last half
// of a delay (of 20 ms) may come after its end, when the page was busy drawing meanwhile.
const lateness = 10;  // milliseconds

test('keys in play reach the game in the frame they were pressed in, as in the simulator',
     {timeout: 120000, alone: true}, async () => {
       await onNewProfile(async launch => {
         const {page, problems} = await launchQuickLoggedGame(launch);
         await startWith(page, ['Enter', 'Space']);  // the logo, GAME
         await waitForFrames(page, 20);
         // The key events of an action that sent bytes; a repeat of the keyboard's sends none.
         const eventsOf = async action => {
           const before = (await readLog(page)).length;
           await action();
           await waitForFrames(page, 8);
           const {events} = readKeysAndTones((await readLog(page)).slice(before));
           assert.deepEqual(events.filter(e => e.repeat).flatMap(e => e.bytes), [],
                            'the bytes of repeats');
           return events.filter(e => e.bytes.length);
         };
         // A tap of at most a millisecond could still straddle a frame's end: then again.
         const tapWithinAFrame = async key => {
           for (let attempt = 0; attempt < 10; ++attempt) {
             const [down, up] = await eventsOf(() => quickTap(page, key));
             if (down.frame === up.frame) return [down, up];
           }
           return eventsOf(() => quickTap(page, key));
         };
         const cases = [
           ['LEFT held for ten frames, repeated by the keyboard', async () => {
              await page.keyboard.down('ArrowLeft');
              for (let i = 0; i < 5; ++i) {
                await waitForFrames(page, 2);
                await page.keyboard.down('ArrowLeft');  // a repeat
              }
              await page.keyboard.up('ArrowLeft');
            }, ([down, up]) => up.frame - down.frame >= 10],
           ['a shot, SPACE held for two frames', async () => {
              await page.keyboard.down('Space');
              await waitForFrames(page, 2);
              await page.keyboard.up('Space');
            }, ([down, up]) => up.frame - down.frame >= 2],
           ['a tap of RIGHT shorter than a frame', null, ([down, up]) => down.frame === up.frame,
            () => tapWithinAFrame('ArrowRight')],
           ['RIGHT held while SPACE is tapped', async () => {
              await page.keyboard.down('ArrowRight');
              await waitForFrames(page, 3);
              await quickTap(page, 'Space');
              await waitForFrames(page, 3);
              await page.keyboard.up('ArrowRight');
            }, ([right, space, spaceUp, rightUp]) =>
                right.frame < space.frame && spaceUp.frame < rightUp.frame],
         ];
         for (const [what, action, holds, run] of cases) {
           const events = run ? await run() : await eventsOf(action);
           assert.ok(holds(events), `${what}: the frames of ${JSON.stringify(events.map(
               e => [e.code, e.down, e.frame]))}`);
         }
         await quickTap(page, 'Escape');  // the pause, a screen that waits
         const expected = await assertTheSimulatorsGame(page, quickSpeed);
         assert.deepEqual(lateKeys(expected.log, lateness), [], 'keys that came late');
         assertNoProblems(problems);
       });
     });

test('the saved game comes back after a reload and in a new browser on the same profile',
     {timeout: 150000}, async () => {
       await onNewProfile(async launch => {
         let {browser, page, problems} = await launchQuickLoggedGame(launch);
         // The practice course (four steps down the difficulties from Novice pilot), whose waves
         // the pause screen does not number, saved in play.
         const down = Array(3).fill('ArrowDown'), up = Array(3).fill('ArrowUp');
         await startWith(page,
                         ['Enter', ...down, ...Array(4).fill('Space'), ...up, 'Space', 'Enter']);
         await waitForFrames(page, 25);
         await quickTap(page, 'F2');
         await game.waitForKeyWait(page);
         await page.evaluate(() => {
           window.korvanexSnapshot('question');
           delete window.korvanexSnapshots.saved;  // the settings were stored before
         });
         await quickTap(page, 'KeyY');
         await page.waitForFunction(() => window.korvanexSnapshots.saved, {timeout: 20000});
         await waitForFrames(page, 15);
         // Out of the wave by its pause, and Novice pilot again for the waves that load it.
         await quickTap(page, 'Escape');
         await tapWhereTheGameWaits(page, ['Enter', ...down, 'Space']);
         const saving = await assertTheSimulatorsGame(page, quickSpeed, times => {
           const yes = times.find(key => key.code === 'KeyY' && key.down).t;
           return [yes - 1, yes + 0.1];
         });
         const [question, saved] = saving.shots;
         assert.deepEqual((await differingPixels(page, question, 'question')).slice(0, 5), [],
                          'the question before the game is saved');
         assert.deepEqual((await differingPixels(page, saved, 'saved')).slice(0, 5), [],
                          'the screen that says GAME SAVED');
         assert.equal(saving.files['korvanex.sav'].length, 1, 'the saved game: its wave');
         await waitForStored(page);
         assert.deepEqual(await filesInStorage(page), saving.state, 'the files in storage');
         assertNoProblems(problems);

         // GAME, then F3 in the first wave; the pause screen shows which wave came.
         const loads = [
           ['after a reload', async () => {
              await page.reload({waitUntil: 'load'});
            }],
           ['in a new browser on the same profile', async () => {
              await browser.close();
              browser = await launch();
              ({page, problems} = await openLoggedGame(browser));
            }],
         ];
         for (const [how, reopen] of loads) {
           await reopen();
           await game.waitForPicture(page);
           assert.deepEqual(await filesInStorage(page), saving.state, `the files ${how}`);
           await startWith(page, ['Enter', 'Space']);
           await waitForFrames(page, 10);
           await quickTap(page, 'F3');
           await waitForFrames(page, 15);
           await quickTap(page, 'Escape');
           const loading = await assertTheSimulatorsGame(page, saving.state);
           const {['korvanex.sav']: _, ...unsaved} = saving.state;
           const unloaded = runSimulator(unsaved, loading.lines,
                                         {until: loading.end, shotsAt: [loading.end - 1]});
           assert.notDeepEqual(unloaded.shots[0].rgb, loading.shots[0].rgb,
                               'the pause screen tells the saved wave from the first');
           assertNoProblems(problems);
         }
       });
     });

// The page's layout: the element in fullscreen, the game's box and the canvas in real pixels, and
// the picture's place on the canvas.
async function layout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const scale = window.devicePixelRatio || 1;
    return {
      fullscreen: document.fullscreenElement ? document.fullscreenElement.id : null,
      box: [Math.round(box.width * scale), Math.round(box.height * scale)],
      canvas: [canvas.width, canvas.height],
      place: Module.korvanex.place,
      pictures: Module.korvanex.pictures,
    };
  });
}

// The picture fills the canvas's width or height at 4:3 and sits in its middle.
function assertFourByThree({canvas: [width, height], place: [x, y, w, h]}, what) {
  assert.ok(Math.abs(w * 3 - h * 4) <= 4, `${what}: the picture is ${w} x ${h}`);
  assert.ok(w === width || h === height,
            `${what}: ${w} x ${h} fills no side of ${width} x ${height}`);
  assert.ok(Math.abs(2 * x + w - width) <= 1 && Math.abs(2 * y + h - height) <= 1,
            `${what}: the picture at (${x}, ${y}) on ${width} x ${height}`);
}

test('Alt+Enter and F11 switch the page to fullscreen and back, the picture kept at 4:3',
     {timeout: 60000}, async () => {
       const expected = simulate(['1 down ENTER', '1.001 up ENTER'], {until: 30, shotAt: 29});
       await onNewProfile(async launch => {
         const browser = await launch();
         const {page, problems} = await game.openGame(browser, server, `record&clock=${clock}`);
         await game.waitForPicture(page);
         await game.sleep(300);
         await quickTap(page, 'Enter');
         await game.waitForKeyWait(page);  // the logo
         const windowed = await layout(page);
         assert.equal(windowed.fullscreen, null, 'fullscreen at the start');
         assertFourByThree(windowed, 'in the window');
         const switches = [
           ['F11', () => quickTap(page, 'F11'), []],
           ['Alt+Enter', async () => {
              await page.keyboard.down('AltLeft');
              await quickTap(page, 'Enter');
              await page.keyboard.up('AltLeft');
            }, [0x38, 0xb8]],
         ];
         for (const [keys, press, bytes] of switches) {
           for (const on of [true, false]) {
             const what = `${keys} ${on ? 'on' : 'off'}`;
             const before = await layout(page);
             await page.evaluate(() => Module.korvanex.keyBytes = []);
             await press();
             // The canvas as large as its box again, and drawn since.
             try {
               await page.waitForFunction((on, pictures) => {
                 const canvas = document.getElementById('screen');
                 const box = canvas.getBoundingClientRect(), scale = window.devicePixelRatio || 1;
                 return (document.fullscreenElement !== null) === on &&
                        canvas.width === Math.round(box.width * scale) &&
                        canvas.height === Math.round(box.height * scale) &&
                        Module.korvanex.pictures > pictures;
               }, {timeout: 10000}, on, before.pictures);
             } catch {
               assert.fail(`${what}: after 10 s the page is ${JSON.stringify(await layout(page))}`);
             }
             const seen = await layout(page);
             assert.equal(seen.fullscreen, on ? 'game' : null,
                          `${what}: the element in fullscreen`);
             if (on) {
               assert.notDeepEqual(seen.canvas, windowed.canvas, `${what}: the canvas's size`);
             } else {
               assert.deepEqual([seen.canvas, seen.place], [windowed.canvas, windowed.place],
                                `${what}: the canvas and the picture as in the window`);
             }
             assertFourByThree(seen, what);
             const differing = await differingPixels(page, expected.shot);
             assert.deepEqual(differing.slice(0, 5), [], `${what}: ${differing.length} pixels`);
             assert.deepEqual(await page.evaluate(() => Module.korvanex.keyBytes), bytes,
                              `${what}: the bytes the game got`);
           }
         }
         assertNoProblems(problems);
       });
     });

// The tests declared above (and any declared below, as they all run once this file has been read):
// those that measure first, on a machine that their side-by-side neighbours have not yet loaded.
nodeTest('one at a time', async t => {
  for (const {name, options, body} of declared.filter(({options}) => options.alone))
    await t.test(name, options, body);
});
nodeTest(`side by side, ${browsersAtOnce} at once`, {concurrency: browsersAtOnce}, async t => {
  await Promise.all(declared.filter(({options}) => !options.alone)
                        .map(({name, options, body}) => t.test(name, options, body)));
});
