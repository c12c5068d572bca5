// The page's figures in headless Chromium: `node bench.mjs` after scripts/build-web and the
// native build. Prints the time to the speed screen after loading, the compressed size, the
// frames of play, the processor time of the browser in play, the speed detection against the
// simulator's, and how long a tone waits in the sound queue.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

import * as game from './game-page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const simulator = resolve(process.env.KORVANEX_SIM || join(here, '..', 'build', 'korvanex-sim'));
const ticksPerSecond = 100;  // the kernel's clock ticks in /proc

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
const round = (value, digits = 1) => Number(value.toFixed(digits));

// The processor time (seconds) of a process and all its descendants.
function processorTime(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({pid: Number(entry), ticks: Number(fields[11]) + Number(fields[12])});
    } catch {}
  }
  let ticks = 0;
  const own = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
  ticks += Number(own[11]) + Number(own[12]);
  const pending = [pid];
  while (pending.length) {
    for (const child of children.get(pending.pop()) || []) {
      ticks += child.ticks;
      pending.push(child.pid);
    }
  }
  return ticks / ticksPerSecond;
}

function simulatedSpeed(pressedSeconds) {
  const directory = mkdtempSync(join(tmpdir(), 'korvanex-sim-'));
  try {
    writeFileSync(join(directory, 'keys.txt'), `${pressedSeconds.toFixed(3)} tap CTRL\n`);
    execFileSync(simulator, ['--dir', directory, '--clock', '1000000000', '--keys',
                             join(directory, 'keys.txt'), '--until', '20']);
    return readFileSync(join(directory, 'speed.spa')).length;
  } finally {
    rmSync(directory, {recursive: true, force: true});
  }
}

const figures = {};
const compressed = ['korvanex.html', 'korvanex.js', 'korvanex.wasm'].map(
    name => gzipSync(readFileSync(join(game.webBuild, name)), {level: 9}).length);
figures['compressed size (KB): html, js, wasm, total'] =
    [...compressed, compressed.reduce((a, b) => a + b)].map(bytes => round(bytes / 1024));

// For comparison: a bare page that sends a whole canvas of the game's size to the screen 25
// times a second, which is about what a browser drawing without a graphics card costs at least.
const referencePage = `<!doctype html><html><head><link rel="icon" href="data:,"><style>
  html, body { margin: 0; height: 100%; background: #000; }
  canvas { width: 100%; height: 100%; display: block; }</style></head><body><canvas></canvas>
  <script>
    const canvas = document.querySelector('canvas');
    canvas.width = canvas.clientWidth * devicePixelRatio;
    canvas.height = canvas.clientHeight * devicePixelRatio;
    const context = canvas.getContext('2d', {alpha: false});
    const image = new ImageData(canvas.width, canvas.height);
    let frame = 0;
    setInterval(() => {
      image.data.fill(++frame & 255);
      context.putImageData(image, 0, 0);
    }, 40);
  </script></body></html>`;

async function referenceProcessorUse(browser) {
  const directory = mkdtempSync(join(tmpdir(), 'korvanex-reference-'));
  writeFileSync(join(directory, 'korvanex.html'), referencePage);
  const reference = await game.startServer(directory);
  try {
    const page = await browser.newPage();
    await page.goto(`${reference.url}korvanex.html`);
    await game.sleep(1000);
    const pid = browser.process().pid;
    const before = processorTime(pid), start = Date.now();
    await game.sleep(5000);
    const use = (processorTime(pid) - before) / ((Date.now() - start) / 1000);
    await page.close();
    return use;
  } finally {
    reference.stop();
    rmSync(directory, {recursive: true, force: true});
  }
}

const server = await game.startServer();
const profile = game.newProfile();
const browser = await game.launchBrowser(profile);
try {
  const loads = [];
  for (let i = 0; i < 5; ++i) {
    const {page} = await game.openGame(browser, server);
    await game.waitForPicture(page);
    loads.push(await page.evaluate(() => Module.korvanex.firstPictureAt));
    await page.close();
  }
  loads.sort((a, b) => a - b);
  figures['speed screen after loading (ms): median, slowest of 5'] =
      [round(percentile(loads, 0.5), 0), round(loads[loads.length - 1], 0)];

  // A wave played without a key, the browser's processor time measured over its middle.
  const {page} = await game.openGame(browser, server, 'record&clock=1000000000');
  await game.typeWhereTheGameWaits(page, [...game.toMenu, 'SPACE']);
  await game.sleep(2000);
  const pid = browser.process().pid;
  const before = processorTime(pid), start = Date.now();
  await game.sleep(8000);
  const cpu = (processorTime(pid) - before) / ((Date.now() - start) / 1000);
  figures['browser processor use in play (% of a core, all its processes)'] = round(cpu * 100);
  await game.waitForKeyWait(page);
  const {ends, latencies, sound, starved} = await page.evaluate(() => ({
    starved: Module.korvanex.soundStarved,
    ends: Module.korvanex.frameEnds,
    latencies: Module.korvanex.soundLatencies,
    sound: Module.korvanex.sound,
  }));
  const run = game.longestRunOfFrames(ends, 40);
  const sorted = run.slice(1).map((t, i) => t - run[i]).sort((a, b) => a - b);
  figures['play frames at speed 400 (ms): count, mean, median, p99, longest'] = sorted.length ? [
    sorted.length, round((run[run.length - 1] - run[0]) / sorted.length, 2),
    round(percentile(sorted, 0.5)), round(percentile(sorted, 0.99)), round(sorted[sorted.length - 1]),
  ] : 'no frames';
  const waits = [...latencies].sort((a, b) => a - b).map(seconds => seconds * 1000);
  figures[`sound latency (ms, ${sound}; queue and device): median, longest; samples starved`] =
      waits.length ? [round(percentile(waits, 0.5)), round(waits[waits.length - 1]), starved] :
                     'no sound';
  await page.close();

  figures['the same for a bare page painting its whole canvas 25 times a second'] =
      round((await referenceProcessorUse(browser)) * 100);

  const detection = await game.openGame(browser, server, 'clock=1000000000');
  await game.waitForPicture(detection.page);
  await game.sleep(700);
  const pressed = await detection.page.evaluate(() => performance.now() - Module.korvanex.startedAt);
  await game.tap(detection.page, 'ControlLeft');
  await detection.page.waitForFunction(() => Module.korvanex.stores >= 1 && !Module.korvanex.storing,
                                       {timeout: 20000});
  const found = await detection.page.evaluate(() => Module.FS.readFile('/korvanex/speed.spa').length);
  figures['speed detection: page, simulator'] = [found, simulatedSpeed(pressed / 1000)];
} finally {
  await browser.close();
  server.stop();
  game.removeProfile(profile);
}
for (const [what, value] of Object.entries(figures)) console.log(`${what}: ${value}`);
