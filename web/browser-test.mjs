// The web page in the system's headless Chromium against the simulator of the same tree:
// `node browser-test.mjs` after scripts/build-web and the native build (build/korvanex-sim).
import assert from 'node:assert/strict';
import {availableParallelism} from 'node:os';
import {after, before, test as nodeTest} from 'node:test';

import * as game from './game-page.mjs';
import {filesInStorage, storedFile, waitForStored} from './game-page.mjs';
import {keyScriptOf, lateKeys, logKeysAndFrames, quickTap, readKeysAndTones, readLog, tapInPlay,
        waitForFrames} from './key-log.mjs';
import {readColourPng} from './png.mjs';
import {clock, runSimulator, simulate, simulatedSpeed} from './simulator.mjs';
import {touchScreen} from './touch.mjs';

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
// the page's pace against the real clock, or whose keys in play a busy page could be late for
// (`alone: true`), run one at a time before the others, so that no other browser's work is in
// what they measure. Each is declared here and run at the end.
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

const onNewProfile = game.onNewProfile;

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

test('the page makes no request beyond its own files', {timeout: 60000}, async () => {
  await onNewProfile(async launch => {
    const browser = await launch();
    const {page, problems, requests} = await game.openGame(browser, server);
    await game.waitForPicture(page);
    await game.tap(page, 'Enter');  // sound starts
    await game.sleep(500);
    // The files it starts with, once each; any other is one of its own (openGame's problems).
    assert.deepEqual(requests.filter(path => game.startFiles.includes(path)).sort(),
                     [...game.startFiles].sort());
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
  await game.storeFiles(browser, server, quickSpeed);
  return {browser, ...await openLoggedGame(browser)};
}

// ENTER on the speed screen (the sound started before by a click), then each key once the game
// waits for one: pressed and let go at once (a screen that spins sees it), so that no key is
// still down when the next screen reads it.
async function startWith(page, keys) {
  await game.waitForPicture(page);
  // The sound starts first, with a click: the browser's first audio context keeps the page's
  // thread for about 100 ms, which would make that frame long.
  await page.mouse.click(10, 10);
  await game.sleep(300);
  // The speed screen waits its speed (20 ms here) between its looks at ENTER: held a tenth of a
  // second, let go long before the logo looks.
  await page.keyboard.down('Enter');
  await game.sleep(100);
  await page.keyboard.up('Enter');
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
  return {...expected, log, lines, times, end};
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
         await tapInPlay(page, 'Escape');  // the pause, a screen that waits
         const expected = await assertTheSimulatorsGame(page, quickSpeed);
         assert.deepEqual(lateKeys(expected.log, lateness), [], 'keys that came late');
         assertNoProblems(problems);
       });
     });

test('the saved game comes back after a reload and in a new browser on the same profile',
     {timeout: 150000, alone: true}, async () => {
       await onNewProfile(async launch => {
         let {browser, page, problems} = await launchQuickLoggedGame(launch);
         // The practice course (four steps down the difficulties from Novice pilot), whose waves
         // the pause screen does not number, saved in play.
         const down = Array(3).fill('ArrowDown'), up = Array(3).fill('ArrowUp');
         await startWith(page,
                         ['Enter', ...down, ...Array(4).fill('Space'), ...up, 'Space', 'Enter']);
         await waitForFrames(page, 25);
         await tapInPlay(page, 'F2');
         await game.waitForKeyWait(page);
         await page.evaluate(() => {
           window.korvanexSnapshot('question');
           delete window.korvanexSnapshots.saved;  // the settings were stored before
         });
         await quickTap(page, 'KeyY');
         await page.waitForFunction(() => window.korvanexSnapshots.saved, {timeout: 20000});
         await waitForFrames(page, 15);
         // Out of the wave by its pause, and Novice pilot again for the waves that load it.
         await tapInPlay(page, 'Escape');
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
           await tapInPlay(page, 'F3');
           await waitForFrames(page, 15);
           await tapInPlay(page, 'Escape');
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

// The page's layout: the element in fullscreen, the game's box and the canvas in canvas pixels,
// and the picture's place on the canvas.
async function layout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const scale = Module.korvanex.canvasScale();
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
       const expected = simulate(['1 down ENTER', '1.1 up ENTER'], {until: 30, shotAt: 29});
       await onNewProfile(async launch => {
         const browser = await launch();
         const {page, problems} = await game.openGame(browser, server, `record&clock=${clock}`);
         await game.waitForPicture(page);
         await game.sleep(300);
         await game.tap(page, 'Enter');  // the speed screen, which waits between its looks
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
           // The menu's button is not shown in fullscreen, where the picture is all there is.
           ['the menu\'s Fullscreen button', on => on ? page.click('#menu-fullscreen')
                                                   : page.$eval('#menu-fullscreen', b => b.click()),
            []],
         ];
         for (const [keys, press, bytes] of switches) {
           for (const on of [true, false]) {
             const what = `${keys} ${on ? 'on' : 'off'}`;
             const before = await layout(page);
             await page.evaluate(() => Module.korvanex.keyBytes = []);
             await press(on);
             // The canvas as large as its box again, and drawn since.
             try {
               await page.waitForFunction((on, pictures) => {
                 const canvas = document.getElementById('screen');
                 const box = canvas.getBoundingClientRect();
                 const scale = Module.korvanex.canvasScale();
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

// On a sharp screen the canvas keeps about a pixel for each CSS pixel and the browser enlarges it
// by a whole multiple: the canvas holds the simulator's picture, and each of the real pixels shows
// one of the canvas pixels it lies on, never a blend (a canvas enlarged smoothly would blur).
test('on sharp screens the canvas stays about as large as its box in CSS pixels, shown crisp',
     {timeout: 90000}, async () => {
       const expected = simulate(['1 down ENTER', '1.001 up ENTER'], {until: 30, shotAt: 29});
       await onNewProfile(async launch => {
         const browser = await launch();
         // Real pixels to a CSS pixel, and the whole enlargement the browser makes then.
         for (const [ratio, enlargement] of [[2, 2], [3, 3], [2.625, 3], [1.5, 2]]) {
           const what = `at ${ratio} real pixels to a CSS pixel`;
           const viewport = {width: 1280, height: 1100, deviceScaleFactor: ratio};
           const {page, problems} =
               await game.openGame(browser, server, `clock=${clock}`, viewport);
           await game.waitForPicture(page);
           await game.sleep(300);
           await game.tap(page, 'Enter');
           await game.waitForKeyWait(page);  // the logo
           const seen = await page.evaluate(() => {
             const canvas = document.getElementById('screen');
             const box = canvas.getBoundingClientRect();
             const {data} = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
             let bytes = '';
             for (let i = 0; i < data.length; i += 0x8000)
               bytes += String.fromCharCode(...data.subarray(i, i + 0x8000));
             return {box: {x: box.x, y: box.y, width: box.width, height: box.height},
                     canvas: [canvas.width, canvas.height], data: btoa(bytes)};
           });
           seen.data = Buffer.from(seen.data, 'base64');
           const [width, height] = seen.canvas;
           assert.ok(width <= seen.box.width * 1.15 + 1 && height <= seen.box.height * 1.15 + 1,
                     `${what}: a canvas of ${seen.canvas} for a box of ${seen.box.width} x ` +
                         `${seen.box.height} CSS pixels`);
           assert.ok(Math.abs(seen.box.width * ratio / width - enlargement) < 0.01,
                     `${what}: ${width} canvas pixels across for ${seen.box.width * ratio} real`);
           const differing = await differingPixels(page, expected.shot);
           assert.deepEqual(differing.slice(0, 5), [], `${what}: ${differing.length} pixels`);

           const shot = readColourPng(Buffer.from(await page.screenshot({
             clip: seen.box, type: 'png', captureBeyondViewport: false})));
           const across = shot.width / width, down = shot.height / height;
           // The canvas pixels that the real pixel [d, d + 1) lies on, at `scale` of them to one.
           const under = (d, scale, size) => {
             const first = Math.floor(d / scale + 0.01);
             return [first, Math.min(size - 1, Math.floor((d + 1) / scale - 0.01))];
           };
           const blends = [];
           for (let dy = 0; dy < shot.height && blends.length < 5; ++dy) {
             const [top, bottom] = under(dy, down, height);
             for (let dx = 0; dx < shot.width && blends.length < 5; ++dx) {
               const [left, right] = under(dx, across, width);
               const colour = shot.rgba.subarray((dy * shot.width + dx) * 4,
                                                 (dy * shot.width + dx) * 4 + 3);
               const shows = (cx, cy) =>
                   colour.every((v, c) => v === seen.data[(cy * width + cx) * 4 + c]);
               if (!shows(left, top) && !shows(right, top) && !shows(left, bottom) &&
                   !shows(right, bottom))
                 blends.push(`(${dx},${dy}) ${[...colour]}`);
             }
           }
           assert.deepEqual(blends, [], `${what}: real pixels that show no canvas pixel`);
           assertNoProblems(problems);
           await page.close();
         }
       });
     });

// ---- Touch screens and pads ----

// A phone held sideways and upright, and a tablet large enough for the picture to be compared
// with the simulator's, as the browser emulates them.
const phoneSideways = {width: 844, height: 390, hasTouch: true, isMobile: true};
const phoneUpright = {width: 390, height: 844, hasTouch: true, isMobile: true};
const largeTablet = {width: 1600, height: 1000, hasTouch: true, isMobile: true};

// The keyboard's bytes for each key the on-screen controls and the pad press: its make, then its
// break code.
const keyBytesOf = {
  ArrowUp: [[0xe0, 0x48], [0xe0, 0xc8]], ArrowLeft: [[0xe0, 0x4b], [0xe0, 0xcb]],
  ArrowRight: [[0xe0, 0x4d], [0xe0, 0xcd]], ArrowDown: [[0xe0, 0x50], [0xe0, 0xd0]],
  Space: [[0x39], [0xb9]], KeyZ: [[0x2c], [0xac]], Enter: [[0x1c], [0x9c]],
  Escape: [[0x01], [0x81]], ControlLeft: [[0x1d], [0x9d]], F1: [[0x3b], [0xbb]],
  F2: [[0x3c], [0xbc]], F3: [[0x3d], [0xbd]], F5: [[0x3f], [0xbf]], KeyY: [[0x15], [0x95]],
  KeyN: [[0x31], [0xb1]],
};
const makeOf = code => keyBytesOf[code][0];
const breakOf = code => keyBytesOf[code][1];
const controlKeys = Object.keys(keyBytesOf);

// The key bytes the game got during `action`.
async function keyBytesDuring(page, action) {
  await page.evaluate(() => Module.korvanex.keyBytes = []);
  await action();
  return page.evaluate(() => Module.korvanex.keyBytes);
}

test('the on-screen controls show on touch screens, beside or below the picture, never over it',
     {timeout: 60000}, async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         const cases = [
           ['a phone held sideways', phoneSideways, 'beside'],
           ['a phone held upright', phoneUpright, 'below'],
           ['a desktop without a touch screen', null, 'none'],
         ];
         for (const [what, viewport, where] of cases) {
           const {page, problems} = await game.openGame(browser, server, '', viewport);
           await game.waitForPicture(page);
           const seen = await page.evaluate(() => {
             const rect = element => {
               const r = element.getBoundingClientRect();
               return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
             };
             const game = document.getElementById('game');
             const box = game.getBoundingClientRect(), scale = Module.korvanex.canvasScale();
             const [x, y, w, h] = Module.korvanex.place;
             return {
               window: {width: innerWidth, height: innerHeight},
               game: rect(game),
               picture: {left: box.left + x / scale, top: box.top + y / scale,
                         right: box.left + (x + w) / scale, bottom: box.top + (y + h) / scale},
               controls: [...document.querySelectorAll('[data-key]')].map(control => ({
                 key: control.dataset.key,
                 shown: control.getClientRects().length > 0,
                 ...rect(control),
               })),
             };
           });
           assert.deepEqual(seen.controls.map(control => control.key).sort(),
                            [...controlKeys].sort(), `${what}: the controls' keys`);
           const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 &&
                                     a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
           const shown = seen.controls.filter(control => control.shown);
           if (where === 'none') {
             assert.deepEqual(shown.map(control => control.key), [], `${what}: controls shown`);
             await page.close();
             continue;
           }
           assert.equal(shown.length, controlKeys.length, `${what}: every control is shown`);
           for (const control of shown) {
             const name = `${what}: ${control.key} at ${JSON.stringify(control)}`;
             assert.ok(control.left >= 0 && control.top >= 0 &&
                       control.right <= seen.window.width && control.bottom <= seen.window.height,
                       `${name} is off the screen of ${JSON.stringify(seen.window)}`);
             assert.ok(control.right - control.left >= 36 && control.bottom - control.top >= 30,
                       `${name} is too small for a finger`);
             assert.ok(!overlap(control, seen.picture), `${name} is over the picture`);
             if (where === 'beside') {
               assert.ok(!overlap(control, seen.game), `${name} is over the game's box`);
             } else {
               assert.ok(control.top >= seen.picture.bottom - 0.5, `${name} is not below it`);
             }
             for (const other of shown) {
               if (other !== control)
                 assert.ok(!overlap(control, other), `${name} is over ${other.key}`);
             }
           }
           // The picture as large as the screen leaves it: a whole side of the game's box.
           const {game: box, picture} = seen;
           assert.ok(Math.abs(picture.right - picture.left - (box.right - box.left)) <= 1 ||
                         Math.abs(picture.bottom - picture.top - (box.bottom - box.top)) <= 1,
                     `${what}: the picture ${JSON.stringify(picture)} in ${JSON.stringify(box)}`);
           assertNoProblems(problems);
           await page.close();
         }
       });
     });

test('a finger on a control presses its key, several at once, and lets go when it slides off',
     {timeout: 60000}, async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         const {page, problems} = await game.openGame(browser, server, 'record', phoneSideways);
         await game.waitForPicture(page);
         const fingers = await touchScreen(page);
         // ENTER on the speed screen passes it, as the keyboard's does: the speed is stored. The
         // finger rests until the game has taken the press (a busy page may otherwise take the
         // press and the lift in one of the screen's delays, which leaves no trace).
         assert.deepEqual(await keyBytesDuring(page, async () => {
                            const finger = await fingers.down('Enter');
                            await game.untilKeysTaken(page);
                            await fingers.up(finger);
                          }),
                          [...makeOf('Enter'), ...breakOf('Enter')], 'a tap of ENTER');
         await waitForStored(page, 1);
         const outside = async () => {
           const box = await (await page.$('#game')).boundingBox();
           return {x: box.x + box.width / 2, y: box.y + box.height / 2};
         };
         const cases = [
           ['a tap of each control', async () => {
              for (const code of controlKeys) await fingers.tap(code);
            }, controlKeys.flatMap(code => [...makeOf(code), ...breakOf(code)])],
           ['RIGHT held while SPACE is tapped', async () => {
              const right = await fingers.down('ArrowRight');
              await fingers.tap('Space');
              await fingers.up(right);
            }, [...makeOf('ArrowRight'), ...makeOf('Space'), ...breakOf('Space'),
                ...breakOf('ArrowRight')]],
           ['LEFT let go as the finger slides off it, nothing as it lifts', async () => {
              const finger = await fingers.down('ArrowLeft');
              await fingers.move(finger, await outside());
              const bytes = await page.evaluate(() => Module.korvanex.keyBytes.length);
              await fingers.up(finger);
              assert.equal(bytes, 4, 'the bytes before the finger lifts');
            }, [...makeOf('ArrowLeft'), ...breakOf('ArrowLeft')]],
           ['a finger sliding from LEFT onto RIGHT', async () => {
              const finger = await fingers.down('ArrowLeft');
              await fingers.move(finger, 'ArrowRight');
              await fingers.up(finger);
            }, [...makeOf('ArrowLeft'), ...breakOf('ArrowLeft'), ...makeOf('ArrowRight'),
                ...breakOf('ArrowRight')]],
           ['a control held as the page loses the focus let go then, not again', async () => {
              const finger = await fingers.down('KeyZ');
              await page.evaluate(() => window.dispatchEvent(new Event('blur')));
              await fingers.up(finger);
            }, [...makeOf('KeyZ'), ...breakOf('KeyZ')]],
         ];
         for (const [what, action, expected] of cases)
           assert.deepEqual(await keyBytesDuring(page, action), expected, what);
         assertNoProblems(problems);
       });
     });

test('the controls in play: the ship moves and fires at once, as in the simulator',
     {timeout: 120000, alone: true}, async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         await game.storeFiles(browser, server, quickSpeed);
         const {page, problems} =
             await game.openGame(browser, server, `record&clock=${clock}`, largeTablet,
                                 page => page.evaluateOnNewDocument(logKeysAndFrames));
         await game.waitForPicture(page);
         const fingers = await touchScreen(page);
         // A touch starts the sound; the game's frames are timed once it runs.
         await fingers.tap(await (async () => {
           const box = await (await page.$('#game')).boundingBox();
           return {x: box.x + 10, y: box.y + 10};
         })());
         await page.waitForFunction(() => Module.korvanex.sound.state() === 'running',
                                    {timeout: 10000});
         await fingers.tap('Enter');  // the speed screen
         for (const code of ['Enter', 'Space']) {  // the logo, GAME
           await game.waitForKeyWait(page);
           await fingers.tap(code);
         }
         await waitForFrames(page, 20);
         const right = await fingers.down('ArrowRight');
         await waitForFrames(page, 3);
         await fingers.tap('Space');
         await waitForFrames(page, 6);
         await fingers.up(right);
         await waitForFrames(page, 6);
         await fingers.tap('Escape');  // the pause, a screen that waits
         const {events} = readKeysAndTones(await readLog(page));
         const inPlay = events.filter(e => ['ArrowRight', 'Space'].includes(e.code)).slice(-4);
         assert.deepEqual(inPlay.map(e => [e.code, e.down]),
                          [['ArrowRight', true], ['Space', true], ['Space', false],
                           ['ArrowRight', false]],
                          'SPACE pressed and let go while RIGHT is held');
         const [rightDown, spaceDown, spaceUp, rightUp] = inPlay.map(e => e.frame);
         assert.ok(rightDown < spaceDown && spaceUp < rightUp,
                   `the frames of those keys: ${inPlay.map(e => e.frame)}`);
         const expected = await assertTheSimulatorsGame(page, quickSpeed, times => {
           const pause = times.findLast(key => key.code === 'Escape' && key.down).t;
           return [pause - 0.05];
         });
         // Without those keys the game would have shown another picture before the pause.
         const heldAt = expected.times.filter(key => ['ArrowRight', 'Space'].includes(key.code))
                            .slice(-4).map(key => key.t.toFixed(6));
         const without = expected.lines.filter(line => !heldAt.includes(line.split(' ')[0]));
         assert.equal(without.length, expected.lines.length - 6, 'the lines of those keys');
         const pause = expected.times.findLast(key => key.code === 'Escape' && key.down).t;
         const still = runSimulator(quickSpeed, without, {until: pause, shotsAt: [pause - 0.05]});
         assert.notDeepEqual(still.shots[0].rgb, expected.shots[0].rgb,
                             'the ship moved and fired: the picture before the pause');
         assertNoProblems(problems);
       });
     });

// The browser's pads, scripted: `window.korvanexTestPads.set(index, {buttons, axes})` plugs in
// the pad at `index` (buttons: the numbers of those pressed) or changes it; `unplug(index)`.
function scriptedPads() {
  const pads = [null, null, null, null];
  Object.defineProperty(Navigator.prototype, 'getGamepads',
                        {configurable: true, value: () => pads.slice()});
  window.korvanexTestPads = {
    set(index, {buttons = [], axes = [0, 0, 0, 0]} = {}) {
      const plugged = !pads[index];
      pads[index] = {
        index, id: `scripted pad ${index}`, connected: true, mapping: 'standard',
        timestamp: performance.now(), axes,
        buttons: Array.from({length: 17}, (_, number) => {
          const pressed = buttons.includes(number);
          return {pressed, touched: pressed, value: pressed ? 1 : 0};
        }),
      };
      if (plugged) window.dispatchEvent(new Event('gamepadconnected'));
    },
    unplug(index) {
      pads[index] = null;
      window.dispatchEvent(new Event('gamepaddisconnected'));
    },
  };
}

test('a gamepad presses the keys the window\'s pad does, plugged in whenever', {timeout: 60000},
     async () => {
       await onNewProfile(async launch => {
         const browser = await launch();
         const {page, problems} = await game.openGame(
             browser, server, 'record', null, page => page.evaluateOnNewDocument(scriptedPads));
         await game.waitForPicture(page);
         // Sets the pads, then waits for two of the browser's frames: the page has looked.
         const pads = (...steps) => keyBytesDuring(page, () => page.evaluate(async steps => {
           for (const [index, state] of steps) {
             if (state) window.korvanexTestPads.set(index, state);
             else window.korvanexTestPads.unplug(index);
           }
           await new Promise(
               resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
         }, steps));
         const released = {buttons: [], axes: [0, 0, 0, 0]};
         const stick = (x, y) => ({buttons: [], axes: [x, y, 0, 0]});
         // The window's table: A SPACE, B ENTER, X Z, Y CTRL, Start ESC, Back F1, Guide F5, the
         // shoulders N and Y, the sticks pressed F2 and F3, the d-pad the arrows.
         const buttons = [[0, 'Space'], [1, 'Enter'], [2, 'KeyZ'], [3, 'ControlLeft'],
                          [9, 'Escape'], [8, 'F1'], [16, 'F5'], [4, 'KeyN'], [5, 'KeyY'],
                          [10, 'F2'], [11, 'F3'], [12, 'ArrowUp'], [13, 'ArrowDown'],
                          [14, 'ArrowLeft'], [15, 'ArrowRight']];
         const steps = [
           ...buttons.flatMap(([number, code]) => [
             [`button ${number} pressed`, [[0, {buttons: [number]}]], makeOf(code)],
             [`button ${number} let go`, [[0, released]], breakOf(code)],
           ]),
           ['the d-pad\'s LEFT', [[0, {buttons: [14]}]], makeOf('ArrowLeft')],
           ['the stick left as well', [[0, {buttons: [14], axes: [-0.9, 0, 0, 0]}]], []],
           ['the d-pad let go, the stick still left', [[0, stick(-0.9, 0)]], []],
           ['the stick let go too', [[0, released]], breakOf('ArrowLeft')],
           ['the stick short of half way', [[0, stick(0.45, 0)]], []],
           ['the stick past half way', [[0, stick(0.6, 0)]], makeOf('ArrowRight')],
           ['the stick back above a third', [[0, stick(0.4, 0)]], []],
           ['the stick below a third', [[0, stick(0.2, 0)]], breakOf('ArrowRight')],
           ['the stick up', [[0, stick(0, -0.7)]], makeOf('ArrowUp')],
           ['the stick from up to down', [[0, stick(0, 0.7)]],
            [...breakOf('ArrowUp'), ...makeOf('ArrowDown')]],
           ['the stick down and right', [[0, stick(0.7, 0.7)]], makeOf('ArrowRight')],
           ['the stick let go', [[0, released]],
            [...breakOf('ArrowRight'), ...breakOf('ArrowDown')]],
           ['A held', [[0, {buttons: [0]}]], makeOf('Space')],
           ['the pad unplugged with A held', [[0, null]], breakOf('Space')],
           ['a pad plugged in again, RIGHT on its d-pad', [[0, {buttons: [15]}]],
            makeOf('ArrowRight')],
           ['a second pad plugged in with B pressed', [[1, {buttons: [1]}]], makeOf('Enter')],
           ['both pads let go', [[1, released], [0, released]],
            [...breakOf('ArrowRight'), ...breakOf('Enter')]],
         ];
         // Within one look the page takes the pads in order, the stick across before down.
         for (const [what, states, expected] of steps)
           assert.deepEqual(await pads(...states), expected, what);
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
