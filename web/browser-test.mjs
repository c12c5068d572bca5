// The web page in the system's headless Chromium against the simulator of the same tree:
// `node browser-test.mjs` after scripts/build-web and the native build (build/korvanex-sim).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import * as game from './game-page.mjs';
import {readIndexedPng} from './png.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const simulator = resolve(process.env.KORVANEX_SIM || join(here, '..', 'build', 'korvanex-sim'));
const clock = 1000000000;

// The simulator with a key script: {status, tones, files, shot} (files: the bytes of every
// write; status: the program's, or 0 when it was still running at the end).
function simulate(keyLines, {until, shotAt} = {}) {
  const directory = mkdtempSync(join(tmpdir(), 'korvanex-sim-'));
  try {
    writeFileSync(join(directory, 'keys.txt'), keyLines.join('\n') + '\n');
    const args = ['--dir', directory, '--clock', String(clock), '--keys', join(directory, 'keys.txt'),
                  '--trace', join(directory, 'trace.jsonl')];
    if (until !== undefined) args.push('--until', String(until));
    if (shotAt !== undefined) args.push('--shot', `${shotAt}:${join(directory, 'shot.png')}`);
    const run = spawnSync(simulator, args, {timeout: 60000, encoding: 'utf8'});
    if (run.error || run.signal) throw new Error(`the simulator failed: ${run.error || run.signal}`);
    if (run.stderr) throw new Error(`the simulator said: ${run.stderr}`);
    const events = readFileSync(join(directory, 'trace.jsonl'), 'utf8').trim().split('\n').map(
        line => JSON.parse(line));
    const files = {};
    for (const e of events)
      if (e.ev === 'file' && e.op === 'write') files[e.name] = e.bytes;
    return {
      status: run.status,
      tones: events.filter(e => e.ev === 'tone').map(e => e.hz),
      files,
      shot: shotAt !== undefined ? readIndexedPng(join(directory, 'shot.png')) : null,
    };
  } finally {
    rmSync(directory, {recursive: true, force: true});
  }
}

// The canvas against a screenshot: at the middle of each of the screen's pixels on the canvas
// (the window is large enough for each to cover three canvas pixels or more, so that the crisp
// rule shows its own colour there), and black bars beside the picture. The pixels that differ.
async function differingPixels(page, shot) {
  const {size, place, samples, bars} = await page.evaluate((width, height) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const [x, y, w, h] = Module.korvanex.place;
    const at = (px, py) => Array.from(data.subarray((py * canvas.width + px) * 4,
                                                    (py * canvas.width + px) * 4 + 3));
    const samples = [];
    for (let sy = 0; sy < height; ++sy)
      for (let sx = 0; sx < width; ++sx)
        samples.push(...at(x + Math.floor((sx + 0.5) * w / width),
                           y + Math.floor((sy + 0.5) * h / height)));
    const middle = Math.floor(canvas.height / 2);
    return {
      size: [canvas.width, canvas.height],
      place: [x, y, w, h],
      samples,
      bars: [at(0, middle), at(canvas.width - 1, middle), at(canvas.width >> 1, 0),
             at(canvas.width >> 1, canvas.height - 1)],
    };
  }, shot.width, shot.height);
  assert.ok(place[2] >= shot.width * 3 && place[3] >= shot.height * 3,
            `the picture's place ${place} on a canvas of ${size}`);
  const differing = [];
  for (let i = 0; i < shot.width * shot.height; ++i) {
    const seen = samples.slice(i * 3, i * 3 + 3), expected = [...shot.rgb.subarray(i * 3, i * 3 + 3)];
    if (seen.some((v, c) => v !== expected[c]))
      differing.push(`(${i % shot.width},${Math.floor(i / shot.width)}) ${seen} for ${expected}`);
  }
  const outside = [place[0] > 0, place[0] + place[2] < size[0], place[1] > 0,
                   place[1] + place[3] < size[1]];
  bars.forEach((colour, i) => {
    if (outside[i] && colour.some(v => v !== 0)) differing.push(`a bar is ${colour}`);
  });
  return differing;
}

async function storedFile(page, name) {
  return page.evaluate(name => {
    try {
      return Array.from(Module.FS.readFile('/korvanex/' + name));
    } catch {
      return null;
    }
  }, name);
}

async function waitForStored(page, stores) {
  await page.waitForFunction(
      stores => Module.korvanex.stores >= stores && !Module.korvanex.storing, {timeout: 20000},
      stores);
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

test('a frame of play lasts as long as in the simulator, without drift', {timeout: 90000},
     async () => {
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

test('the speed detection finds what the simulator finds', {timeout: 90000}, async () => {
  await onNewProfile(async launch => {
    const browser = await launch();
    const {page, problems} = await game.openGame(browser, server, `record&clock=${clock}`);
    await game.waitForPicture(page);
    await game.sleep(700);
    const pressed = await page.evaluate(() => performance.now() - Module.korvanex.startedAt);
    await game.tap(page, 'ControlLeft');
    await waitForStored(page, 1);
    const found = (await storedFile(page, 'speed.spa')).length;
    const expected =
        simulate([`${(pressed / 1000).toFixed(3)} tap CTRL`], {until: 20}).files['speed.spa'].length;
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
    assert.equal(await page.evaluate(() => Module.korvanex.sound), 'worklet', 'the sound');
    assertNoProblems(problems);
  });
});
