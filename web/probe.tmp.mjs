import * as game from './game-page.mjs';
import {touchScreen} from './touch.mjs';
const server = await game.startServer();
const profile = game.newProfile();
const browser = await game.launchBrowser(profile);
try {
  const {page, problems} = await game.openGame(browser, server, 'record', {width: 844, height: 390, hasTouch: true, isMobile: true});
  await game.waitForPicture(page);
  console.log(await page.evaluate(() => ({cls: document.documentElement.className, coarse: matchMedia('(any-pointer: coarse)').matches})));
  const t = await touchScreen(page);
  const bytes = async f => { await page.evaluate(() => Module.korvanex.keyBytes = []); await f(); await game.sleep(300); return (await page.evaluate(() => Module.korvanex.keyBytes)).map(b => b.toString(16)); };
  console.log('tap left', await bytes(() => t.tap('ArrowLeft')));
  console.log('two', await bytes(async () => { const a = await t.down('ArrowRight'); await t.tap('Space'); await t.up(a); }));
  console.log('slide off', await bytes(async () => { const a = await t.down('ArrowLeft'); await t.move(a, {x: 400, y: 200}); console.log(await page.evaluate(() => Module.korvanex.keyBytes)); await t.up(a); }));
  console.log('slide onto', await bytes(async () => { const a = await t.down('ArrowLeft'); await t.move(a, 'ArrowRight'); await t.up(a); }));
  const boxes = await page.evaluate(() => [...document.querySelectorAll('#game, .touch-controls, #notice, #keys')].map(e => [e.id, JSON.stringify(e.getBoundingClientRect())]));
  console.log(boxes);
  await page.screenshot({path: '/tmp/wr/land.png'});
  await page.setViewport({width: 390, height: 844, hasTouch: true, isMobile: true});
  await game.sleep(500);
  await page.screenshot({path: '/tmp/wr/port.png'});
  console.log('problems', problems);
} finally { await browser.close(); game.removeProfile(profile); server.stop(); }
