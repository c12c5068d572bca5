// What the ways to show the game's picture cost in headless Chromium: `node picture-bench.mjs
// [ROUNDS]` prints, for each bare page of picture-pages.mjs, the browser's processor use (the
// median of ROUNDS measures, 3 by default, taken in turn with the other pages' so that a busy
// moment of the machine falls on all alike), the pictures it showed a second, and for those
// that draw by the crisp rule, the canvas's pixels unlike the rule's.
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import * as game from './game-page.mjs';
import {picturePages} from './picture-pages.mjs';
import {medianUse, parts, processorUse} from './processor-use.mjs';

const rounds = Number(process.argv[2] || 3);

async function measure(browser, server, file) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  await page.goto(`${server.url}${file}`);
  await game.sleep(1000);
  const shownBefore = await page.evaluate(() => window.shown), start = Date.now();
  const use = await processorUse(browser.process().pid, 5000);
  const seconds = (Date.now() - start) / 1000;
  use.shown = (await page.evaluate(() => window.shown) - shownBefore) / seconds;
  use.unlike = await page.evaluate(() => window.check ? window.check() : null);
  await page.close();
  if (errors.length) throw new Error(`${file}: ${errors.join('; ')}`);
  return use;
}

const directory = mkdtempSync(join(tmpdir(), 'korvanex-pictures-'));
const names = Object.keys(picturePages);
// The server serves .html files only: one for each page, by number.
names.forEach((name, i) => writeFileSync(join(directory, `${i}.html`), picturePages[name].html));
const server = await game.startServer(directory, {strictPolicy: false});
const profile = game.newProfile();
const browser = await game.launchBrowser(profile);
const uses = names.map(() => []);
try {
  for (let round = 0; round < rounds; ++round)
    for (const [i] of names.entries()) uses[i].push(await measure(browser, server, `${i}.html`));
} finally {
  await browser.close();
  server.stop();
  game.removeProfile(profile);
  rmSync(directory, {recursive: true, force: true});
}
console.log(`browser processor use (% of a core, the median of ${rounds}), pictures a second:`);
for (const [i, name] of names.entries()) {
  const use = medianUse(uses[i]);
  const most = Math.max(...uses[i].map(u => u.unlike));
  const unlike = picturePages[name].crisp ? `; pixels unlike the crisp rule's: ${most}` : '';
  console.log(`${name}: ${parts(use)}, ${use.shown.toFixed(1)}${unlike}`);
}
