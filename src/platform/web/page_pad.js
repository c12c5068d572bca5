// The browser's gamepads as keys of the PC keyboard, mapped as the window's pad is (the README's
// table): looked at once a frame while a pad is plugged in, however late it is plugged. (No
// destructuring in the loops here: the build's optimiser mangles it.)
Module.korvanexPad = k => {
  // The buttons of the browser's standard layout, by number, and the key each holds.
  const buttonKeys = [
    [0, 'Space'],         // A
    [1, 'Enter'],         // B
    [2, 'KeyZ'],          // X
    [3, 'ControlLeft'],   // Y
    [4, 'KeyN'],          // left shoulder
    [5, 'KeyY'],          // right shoulder
    [8, 'F1'],            // Back
    [9, 'Escape'],        // Start
    [10, 'F2'],           // left stick pressed
    [11, 'F3'],           // right stick pressed
    [12, 'ArrowUp'],      // the d-pad
    [13, 'ArrowDown'],
    [14, 'ArrowLeft'],
    [15, 'ArrowRight'],
    [16, 'F5'],           // Guide
  ];
  // The left stick holds an arrow key pushed past half way, and lets it go below a third, so
  // that it does not chatter.
  const push = 0.5;
  const letGoBelow = 1 / 3;
  const stickKeys = [['ArrowLeft', 'ArrowRight'], ['ArrowUp', 'ArrowDown']];  // by axis

  const pads = new Map();  // index: {id, held: {holder: code}, stick: [x, y] of -1, 0, 1}
  const hold = (pad, holder, code, held) => {
    if (held === (holder in pad.held)) return;
    if (held) pad.held[holder] = code;
    else delete pad.held[holder];
    k.holdKey(code, holder, held);
  };
  const unplug = (index, pad) => {
    for (const holder of Object.keys(pad.held)) k.holdKey(pad.held[holder], holder, false);
    pads.delete(index);
  };

  const look = gamepad => {
    let pad = pads.get(gamepad.index);
    if (pad && pad.id !== gamepad.id) {  // another pad in the same place
      unplug(gamepad.index, pad);
      pad = null;
    }
    if (!pad) pads.set(gamepad.index, pad = {id: gamepad.id, held: {}, stick: [0, 0]});
    const name = `pad ${gamepad.index} `;
    for (const entry of buttonKeys) {
      const button = gamepad.buttons[entry[0]];
      hold(pad, name + entry[0], entry[1], Boolean(button && button.pressed));
    }
    for (let axis = 0; axis < stickKeys.length; ++axis) {
      const lower = stickKeys[axis][0], higher = stickKeys[axis][1];
      const value = gamepad.axes[axis] || 0;
      let direction = pad.stick[axis];
      if (value >= push) direction = 1;
      else if (value <= -push) direction = -1;
      else if (Math.abs(value) < letGoBelow) direction = 0;
      pad.stick[axis] = direction;
      const holder = name + 'stick ' + axis;
      hold(pad, holder + '-', lower, direction < 0);
      hold(pad, holder + '+', higher, direction > 0);
    }
  };

  let looking = false;
  const poll = () => {
    const seen = new Set();
    for (const gamepad of navigator.getGamepads()) {
      if (!gamepad || gamepad.connected === false) continue;
      seen.add(gamepad.index);
      look(gamepad);
    }
    for (const index of [...pads.keys()])
      if (!seen.has(index)) unplug(index, pads.get(index));
    looking = pads.size > 0;
    if (looking) requestAnimationFrame(poll);
  };
  const startLooking = () => {
    if (looking) return;
    looking = true;
    requestAnimationFrame(poll);
  };
  if (!navigator.getGamepads) return;
  window.addEventListener('gamepadconnected', startLooking);
  // A pad that was plugged in before the page came shows itself at its first press, with the
  // same event; one the browser shows at once is looked at from the start.
  if ([...navigator.getGamepads()].some(gamepad => gamepad)) startLooking();
};
