// Keys in play, frame by frame: the page's record of tones, key bytes and frame ends in one log
// with the keyboard's events, and from it the simulator's key script that gives each key byte to
// the game at the same delay's end as the page did.

// Runs in the page before its own scripts (page.evaluateOnNewDocument): `window.korvanexLog`
// gets, in order, {ev: 'frame', at} at each frame's end, {ev: 'tone', index, hz} at each tone,
// {ev: 'key', code, down, repeat, stamp} at each key event (of the keyboard, the on-screen
// controls or the pad) before the game takes it (stamp: the event's time) and {ev: 'byte', byte,
// waiting}
// for each byte the keyboard sent (waiting: the game was waiting for a key).
// `window.korvanexFrames()` counts the frame ends.
export function logKeysAndFrames() {
  const log = window.korvanexLog = [];
  let frames = 0;
  window.korvanexFrames = () => frames;
  const onEach = (array, entry) => {
    array.push = function(...items) {
      for (const item of items) {
        log.push(entry(item, this.length));
        Array.prototype.push.call(this, item);
      }
      return this.length;
    };
  };
  // Copies of the canvas, with the picture's place on it, by name; 'saved', unless there is one,
  // is taken at the first frame's end after the game stored a file (when a delay follows the
  // write, it shows what the game showed meanwhile).
  const snapshots = window.korvanexSnapshots = {};
  const snapshot = name => {
    const canvas = document.getElementById('screen');
    snapshots[name] = {
      width: canvas.width,
      height: canvas.height,
      data: canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data,
      place: [...korvanex.place],
    };
  };
  window.korvanexSnapshot = snapshot;
  let stored = false;
  let korvanex;
  window.Module = {};
  Object.defineProperty(window.Module, 'korvanex', {
    configurable: true,
    enumerable: true,
    get: () => korvanex,
    set(k) {
      if (k === korvanex) return;  // the loader copies the page's settings back
      korvanex = k;
      onEach(k.frameEnds, at => {
        ++frames;
        if (stored && !snapshots.saved) snapshot('saved');
        stored = false;
        return {ev: 'frame', at};
      });
      const storeFile = k.storeFile;
      k.storeFile = (name, bytes) => {
        stored = true;
        storeFile(name, bytes);
      };
      onEach(k.tones, (hz, index) => ({ev: 'tone', index, hz}));
      onEach(k.keyBytes, byte => ({ev: 'byte', byte, waiting: k.waiting}));
      // The keys of the on-screen controls and the pad.
      const pressKey = k.pressKey;
      k.pressKey = (code, down) => {
        log.push({ev: 'key', code, down, repeat: false, stamp: performance.now()});
        pressKey(code, down);
      };
    },
  });
  for (const [type, down] of [['keydown', true], ['keyup', false]]) {
    window.addEventListener(type, event => log.push({
      ev: 'key',
      code: event.code,
      down,
      repeat: event.repeat,
      stamp: event.timeStamp,
    }), true);
  }
}

export const readLog = page => page.evaluate(() => window.korvanexLog);
export const framesSoFar = page => page.evaluate(() => window.korvanexFrames());

// Waits until `count` more frames have ended.
export async function waitForFrames(page, count, timeout = 20000) {
  const target = await framesSoFar(page) + count;
  await page.waitForFunction(target => window.korvanexFrames() >= target, {timeout, polling: 5},
                             target);
}

// The key events with the bytes each sent: {code, down, stamp, frame, bytes, waiting} (frame: the
// frame ends before it), and the tones with the frame ends before each: {index, hz, frame}.
export function readKeysAndTones(log) {
  const events = [], tones = [];
  let frame = 0;
  for (const entry of log) {
    if (entry.ev === 'frame') {
      ++frame;
    } else if (entry.ev === 'tone') {
      tones.push({index: entry.index, hz: entry.hz, frame});
    } else if (entry.ev === 'key') {
      events.push({...entry, frame, bytes: [], waiting: false});
    } else if (entry.ev === 'byte') {
      const event = events[events.length - 1];
      if (!event || event.frame !== frame)
        throw new Error(`a key byte ${entry.byte} of no key event`);
      event.bytes.push(entry.byte);
      event.waiting ||= entry.waiting;
    }
  }
  return {events, tones, frameEnds: log.filter(e => e.ev === 'frame').map(e => e.at)};
}

export const describe = event => `${event.code} ${event.down ? 'down' : 'up'}`;

// The key events whose bytes reached the game in a later frame than the one they were pressed
// in: a key pressed at most `slack` milliseconds before a frame's end may come in the next one
// (the page was busy drawing, or the game waited out the delay's last millisecond).
export function lateKeys(log, slack) {
  const {events, frameEnds} = readKeysAndTones(log);
  const late = [];
  for (const event of events.filter(e => e.bytes.length)) {
    const pressedIn = frameEnds.filter(at => at <= event.stamp).length;
    const beforeEnd = frameEnds[pressedIn] - event.stamp;
    if (event.frame === pressedIn || (event.frame === pressedIn + 1 && beforeEnd <= slack))
      continue;
    late.push(`${describe(event)} pressed in frame ${pressedIn} (${beforeEnd.toFixed(1)} ms ` +
              `before its end) reached the game in frame ${event.frame}`);
  }
  return late;
}

const hex = byte => '0x' + byte.toString(16).padStart(2, '0');

// The simulator's key script of the page's log: every byte a key event sent as a raw byte at
// one time, so that the simulator gives it to the game where the page did:
// - the first event (on the speed screen, whose ENTER ends it whenever it comes) at 1 s;
// - an event where the game waited for a key `gap` seconds after the event before it (by then
//   the simulator waits on the same screen);
// - the release of such a key, before any other key event, a millisecond after its press (the
//   screens that follow those keys read them again only where they wait next);
// - any other event, in play, a millisecond after the last tone of the frame it came in: inside
//   the next delay, whose end gives it to the game on both machines. The simulator's time of that
//   tone comes from `simulateTones(lines, until)` (the run of the lines so far: [{t, hz}]), the
//   browser's tones so far checked against it.
// {lines, times: [{code, down, t}] of the events placed, last: the last one's time}.
export function keyScriptOf(log, simulateTones, {gap = 30} = {}) {
  const {events, tones} = readKeysAndTones(log);
  const lines = [], placed = [];
  let simulated = null, simulatedAfter = -1;
  const timeInPlay = event => {
    const anchor = tones.filter(tone => tone.frame === event.frame).pop();
    if (!anchor) throw new Error(`no tone in frame ${event.frame} to time ${describe(event)} by`);
    // The events placed since the last run could only change what comes after their frame.
    if (!simulated ||
        placed.slice(simulatedAfter).some(p => p.waited || p.event.frame !== event.frame)) {
      simulated = simulateTones(lines, placed[placed.length - 1].t + gap);
      simulatedAfter = placed.length;
    }
    const differing = tones.slice(0, anchor.index + 1).findIndex(
        (tone, i) => !simulated[i] || simulated[i].hz !== tone.hz);
    if (differing >= 0)
      throw new Error(`before ${describe(event)} in frame ${event.frame} the simulator's tone ` +
                      `${differing} is ${JSON.stringify(simulated[differing])}, the page's ` +
                      `${tones[differing].hz}`);
    return simulated[anchor.index].t + 0.001;
  };
  for (const event of events.filter(e => e.bytes.length)) {
    const last = placed[placed.length - 1];
    const press = event.down ? null : placed.findLast(p => p.event.code === event.code);
    let t, waited = false;
    if (!last) {
      t = 1;
      waited = true;
    } else if (event.waiting) {
      t = last.t + gap;
      waited = true;
    } else if (press && press.waited && press === last) {
      // Let go after a press where the game waited, as long after it as on the page (a tap's
      // bytes that came together reach the game as the keyboard sends them, on either machine).
      t = press.t + Math.max(0, event.stamp - press.event.stamp) / 1000;
    } else {
      t = timeInPlay(event);
    }
    if (t !== press?.t) t = Math.max(t, last ? last.t + 0.0001 : 0);
    placed.push({event, t, waited});
    for (const byte of event.bytes) lines.push(`${t.toFixed(6)} down ${hex(byte)}`);
  }
  return {
    lines,
    times: placed.map(({event, t}) => ({code: event.code, down: event.down, t})),
    last: placed.length ? placed[placed.length - 1].t : 0,
  };
}

// Presses and lets go of a key at once, both events sent together: a tap shorter than a frame,
// which a screen that spins on the key table sees and a frame's delay does not.
export async function quickTap(page, key) {
  await Promise.all([page.keyboard.down(key), page.keyboard.up(key)]);
}

// Presses a key for two frames of play, so that a frame sees it down, or until the screen it
// opened waits for a key (the save question, the pause).
export async function tapInPlay(page, key) {
  const target = await framesSoFar(page) + 2;
  await page.keyboard.down(key);
  await page.waitForFunction(
      target => window.korvanexFrames() >= target || Module.korvanex.waiting,
      {timeout: 20000, polling: 5}, target);
  await page.keyboard.up(key);
}
