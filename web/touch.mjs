// Fingers on the page's touch screen, through the browser's own touch events (the page then
// sees pointer events, as on a phone): each finger goes down on an on-screen control (named by
// its data-key) or a point, moves and lifts, while the others stay where they are.
import {sleep} from './game-page.mjs';

export async function touchScreen(page) {
  const session = await page.createCDPSession();
  const fingers = new Map();  // id: {x, y}
  let next = 1;
  // Each event names the finger it changes; the browser keeps the others as they were.
  const send = (type, id) => session.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: [{id, ...fingers.get(id)}],
  });
  const centreOf = async code => {
    const control = await page.$(`[data-key=${code}]`);
    if (!control) throw new Error(`no control for ${code}`);
    const box = await control.boundingBox();
    if (!box) throw new Error(`the control for ${code} is not shown`);
    return {x: box.x + box.width / 2, y: box.y + box.height / 2};
  };
  const pointOf = at => typeof at === 'string' ? centreOf(at) : at;
  const screen = {
    // A new finger at `at`; its id.
    async down(at) {
      const id = next++;
      fingers.set(id, await pointOf(at));
      await send('touchStart', id);
      return id;
    },
    async move(id, at) {
      fingers.set(id, await pointOf(at));
      await send('touchMove', id);
    },
    async up(id) {
      await send('touchEnd', id);
      fingers.delete(id);
    },
    // A finger's tap rests on the screen a tenth of a second, as the keyboard's tap in the tests
    // and the simulator's do: a touch too short for the game's delays is not seen, as a key's.
    async tap(at) {
      const finger = await screen.down(at);
      await sleep(100);
      await screen.up(finger);
    },
  };
  return screen;
}
