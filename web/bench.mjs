// The page's figures in headless Chromium: `node bench.mjs` after scripts/build-web and the
// native build. Prints the time to the speed screen after loading, the compressed size, the
// frames of play, the processor time of the browser in play (by part, with the picture's share
// of the page's thread, and beside the same play with the picture never put on the canvas and
// bare pages that show what drawing and sound cost at least), the speed detection against the
// simulator's, and how long a change of the speaker waits before it sounds; then the same play
// at several device pixel ratios, the canvas sized as the page sizes it and as large as its box
// in real pixels (`--ratios=1,2,3`, the default; `--ratios-only` measures only those, on a
// window of `--size=1024x800` CSS pixels; `--sound-only` only the bare pages of sound).
// picture-bench.mjs compares ways of showing the picture.
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {gzipSync} from 'node:zlib';

import * as game from './game-page.mjs';
import {medianUse, parts, processorUse} from './processor-use.mjs';
import {clock, simulatedSpeed} from './simulator.mjs';

const option = name => {
  const given = process.argv.find(arg => arg === `--${name}` || arg.startsWith(`--${name}=`));
  return given === undefined ? undefined : given.slice(name.length + 3);
};
const ratios = (option('ratios') || '1,2,3').split(',').map(Number).filter(r => r > 0);
const [cssWidth, cssHeight] = (option('size') || '1024x800').split('x').map(Number);
const ratiosOnly = option('ratios-only') !== undefined;
const soundOnly = option('sound-only') !== undefined;

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
const round = (value, digits = 1) => Number(value.toFixed(digits));

const figures = {};
const compressed = game.programFiles.map(
    path => gzipSync(readFileSync(join(game.webBuild, path)), {level: 9}).length);
figures['compressed size (KB): html, js, wasm, css, total'] =
    [...compressed, compressed.reduce((a, b) => a + b)].map(bytes => round(bytes / 1024));

// For comparison, bare pages: one that sends a whole canvas of the game's size to the screen 25
// times a second, which is about what a browser drawing without a graphics card costs at least;
// and ones that play silence through an audio worklet, with the buffers the game asks for and
// with the device's shortest (half the latency), which is what sound costs at least, and how
// fast the device's clock runs against the browser's.
const referencePages = {
  painting: `<!doctype html><html><head><link rel="icon" href="data:,"><style>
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
  </script></body></html>`,
};
const soundPage = options => `<!doctype html><html><head><link rel="icon" href="data:,">
  </head><body><script>
    const audio = new AudioContext({sampleRate: 48000, ${options}});
    addEventListener('mousedown', () => audio.resume());
    const source = 'registerProcessor("silence", class extends AudioWorkletProcessor {' +
                   ' process() { return true; } });';
    audio.audioWorklet.addModule(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})))
        .then(() => new AudioWorkletNode(audio, 'silence', {numberOfInputs: 0,
                                                            outputChannelCount: [1]})
                        .connect(audio.destination));
  </script></body></html>`;
// The sound's own share: the device's buffers as the browser chooses them for each latency
// asked, and the worklet's render quanta larger than the usual 128 samples where the browser
// takes a size; and a device that rests, as the page's does after two seconds of silence.
const soundPages = {
  'sound': `latencyHint: 'interactive'`,
  'sound on the shortest buffers': 'latencyHint: 0',
  'sound on buffers for playback': `latencyHint: 'playback'`,
  'sound on buffers of 20 ms': 'latencyHint: 0.02',
  'sound in quanta of 512 samples': `latencyHint: 'interactive', renderSizeHint: 512`,
  'sound in quanta of 1024 samples': `latencyHint: 'interactive', renderSizeHint: 1024`,
  'sound in quanta of the device\'s buffer':
      `latencyHint: 'interactive', renderSizeHint: 'hardware'`,
};
for (const [which, options] of Object.entries(soundPages))
  referencePages[which] = soundPage(options);
referencePages['sound resting'] = soundPage(`latencyHint: 'interactive'`).replace(
    'audio.resume());', 'audio.resume().then(() => setTimeout(() => audio.suspend(), 300)));');

async function referenceProcessorUse(browser, which) {
  const directory = mkdtempSync(join(tmpdir(), 'korvanex-reference-'));
  writeFileSync(join(directory, 'korvanex.html'), referencePages[which]);
  const reference = await game.startServer(directory, {strictPolicy: false});
  try {
    const page = await browser.newPage();
    await page.goto(`${reference.url}korvanex.html`);
    // As with the game's first key: a page may start its sound only once the player acts.
    await page.mouse.click(1, 1);
    await game.sleep(1000);
    const clock = () => page.evaluate(
        () => [typeof audio === 'undefined' ? 0 : audio.currentTime, performance.now() / 1000]);
    const [soundBefore, before] = await clock();
    const use = parts(await processorUse(browser.process().pid, 5000));
    const [soundAfter, after] = await clock();
    const quantum = await page.evaluate(() => typeof audio === 'undefined' ? '' :
        `; ${audio.state}, base latency ${(audio.baseLatency * 1000).toFixed(1)} ms, ` +
        `quanta of ${audio.renderQuantumSize || 128}`);
    await page.close();
    if (!soundAfter) return use + quantum;
    const pace = round((soundAfter - soundBefore) / (after - before) * 100);
    return `${use}; the device's clock at ${pace} %${quantum}`;
  } finally {
    reference.stop();
    rmSync(directory, {recursive: true, force: true});
  }
}

// The frames of play (ms) as the page recorded them: count, median, p99, longest.
async function playFrames(page) {
  const ends = await page.evaluate(() => Module.korvanex.frameEnds);
  const run = game.longestRunOfFrames(ends, 40);
  const sorted = run.slice(1).map((t, i) => t - run[i]).sort((a, b) => a - b);
  return sorted.length ? [sorted.length, round(percentile(sorted, 0.5)),
                          round(percentile(sorted, 0.99)), round(sorted[sorted.length - 1])] :
                         'no frames';
}

// A wave played at `ratio` real pixels to a CSS pixel: the browser's processor use over its
// middle, the canvas's size and the frames. `asLargeAsItsBox` gives the canvas a pixel for each
// real pixel, as the page once did.
async function playAtRatio(browser, server, ratio, asLargeAsItsBox) {
  const viewport = {width: cssWidth, height: cssHeight, deviceScaleFactor: ratio};
  const {page} = await game.openGame(browser, server, `record&clock=${clock}`, viewport);
  try {
    await game.waitForPicture(page);
    if (asLargeAsItsBox) {
      await page.evaluate(() => {
        Module.korvanex.canvasScale = () => window.devicePixelRatio || 1;
        dispatchEvent(new Event('resize'));
      });
    }
    await game.typeWhereTheGameWaits(page, [...game.toMenu, 'SPACE']);
    await game.sleep(2000);
    const use = await processorUse(browser.process().pid, 8000);
    const canvas = await page.evaluate(() => {
      const screen = document.getElementById('screen');
      return `${screen.width}x${screen.height}`;
    });
    return {use, canvas, frames: await playFrames(page)};
  } finally {
    await page.close();
  }
}

// Each ratio both ways, in turns, three times: the median of each, as the machine's load
// scatters single figures.
async function ratioTable(browser, server) {
  const table = {};
  for (let turn = 0; turn < 3; ++turn) {
    for (const ratio of ratios) {
      for (const asLargeAsItsBox of [false, true]) {
        const key = `${ratio}:${asLargeAsItsBox}`;
        (table[key] ||= []).push(await playAtRatio(browser, server, ratio, asLargeAsItsBox));
      }
    }
  }
  const atOne = medianUse(table[`${ratios[0]}:false`].map(run => run.use)).all;
  for (const ratio of ratios) {
    for (const asLargeAsItsBox of [false, true]) {
      const runs = table[`${ratio}:${asLargeAsItsBox}`];
      const use = medianUse(runs.map(run => run.use));
      const median = runs.find(run => run.use === use);
      figures[`in play at ${ratio} real pixels to a CSS pixel (${cssWidth}x${cssHeight} CSS), ` +
              `the canvas ${asLargeAsItsBox ? 'as large as its box' : 'as the page sizes it'} (` +
              `${median.canvas}): % of a core, median of 3 (all ${
                  runs.map(run => run.use.all).join(', ')}); ${round(use.all / atOne, 2)} x ` +
              `the page at ${ratios[0]}; frames: count, median, p99, longest (ms)`] =
          `${parts(use)}; ${median.frames}`;
    }
  }
}

const server = await game.startServer();
const profile = game.newProfile();
const browser = await game.launchBrowser(profile);
try {
  if (soundOnly) await soundReferences();
  else if (!ratiosOnly) await everything();
  if (!soundOnly) await ratioTable(browser, server);
} finally {
  await browser.close();
  server.stop();
  game.removeProfile(profile);
}
for (const [what, value] of Object.entries(figures)) console.log(`${what}: ${value}`);

async function soundReferences() {
  for (const sound of [...Object.keys(soundPages), 'sound resting']) {
    figures[`the same for a bare page of ${sound}, playing silence through an audio worklet`] =
        await referenceProcessorUse(browser, sound);
  }
}

async function everything() {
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
  const {page} = await game.openGame(browser, server, `record&clock=${clock}`);
  await game.typeWhereTheGameWaits(page, [...game.toMenu, 'SPACE']);
  await game.sleep(2000);
  const pictureTime = () =>
      page.evaluate(() => ({...Module.korvanex.pictureTime, at: performance.now()}));
  const pictureBefore = await pictureTime();
  figures['browser processor use in play (% of a core, all its processes)'] =
      parts(await processorUse(browser.process().pid, 8000));
  const pictureAfter = await pictureTime();
  figures['of the page thread in play, the picture (% of a core): scaling, putImageData'] =
      ['scaling', 'putting'].map(part => round((pictureAfter[part] - pictureBefore[part]) /
                                               (pictureAfter.at - pictureBefore.at) * 100, 2));
  await game.waitForKeyWait(page);
  // The game over screen waits for a key, silent: the sound rests after two seconds.
  await game.sleep(2500);
  figures['the same on a waiting screen, the sound resting'] =
      parts(await processorUse(browser.process().pid, 4000));
  const {ends, latencies, kind, late} = await page.evaluate(() => ({
    ends: Module.korvanex.frameEnds,
    latencies: Module.korvanex.sound.latencies,
    kind: Module.korvanex.sound.kind,
    late: Module.korvanex.sound.changesLate,
  }));
  const run = game.longestRunOfFrames(ends, 40);
  const sorted = run.slice(1).map((t, i) => t - run[i]).sort((a, b) => a - b);
  figures['play frames at speed 400 (ms): count, mean, median, p99, longest'] = sorted.length ? [
    sorted.length, round((run[run.length - 1] - run[0]) / sorted.length, 2),
    round(percentile(sorted, 0.5)), round(percentile(sorted, 0.99)), round(sorted[sorted.length - 1]),
  ] : 'no frames';
  // From a change made to its sample playing, by the device's own clock and output latency.
  const waits = [...latencies].sort((a, b) => a - b).map(seconds => seconds * 1000);
  figures[`sound latency (ms, ${kind}; from a change made to its sound): changes, median, p99, ` +
          'longest; changes too late for their sample'] =
      waits.length ? [waits.length, round(percentile(waits, 0.5)), round(percentile(waits, 0.99)),
                      round(waits[waits.length - 1]), late] :
                     'no sound';
  await page.close();

  // The same play with a putImageData that does nothing: the canvas never changes, so neither
  // the page nor the compositors have anything to show. Another way of showing the picture
  // could save at most the difference, and the scaling's share (which still runs here).
  const putNothing = page => page.evaluateOnNewDocument(() => {
    CanvasRenderingContext2D.prototype.putImageData = () => {};
  });
  const unshown = await game.openGame(browser, server, `clock=${clock}`, null, putNothing);
  await game.typeWhereTheGameWaits(unshown.page, [...game.toMenu, 'SPACE']);
  await game.sleep(2000);
  figures['browser processor use in play with the picture never put on the canvas'] =
      parts(await processorUse(browser.process().pid, 8000));
  await unshown.page.close();

  figures['the same for a bare page painting its whole canvas 25 times a second'] =
      await referenceProcessorUse(browser, 'painting');
  await soundReferences();

  const detection = await game.openGame(browser, server, `clock=${clock}`);
  const {pressed, found} = await game.detectSpeed(detection.page);
  figures['speed detection: page, simulator'] = [found, simulatedSpeed(pressed)];
}
