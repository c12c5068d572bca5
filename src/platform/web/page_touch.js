// The on-screen controls of a touch screen: each button with a data-key (the key as
// KeyboardEvent.code names it) holds that key while a finger is on it. A finger sliding off a
// button lets its key go, and one sliding onto another presses that one (LEFT to RIGHT on the
// d-pad without lifting); every finger counts on its own, so the ship fires while it moves.
Module.korvanexTouch = k => {
  const controls = document.querySelectorAll('#play [data-key]');
  if (!controls.length) return;
  // The controls show on a screen that says it is touched, or once it is.
  const showControls = () => document.documentElement.classList.add('touch');
  if (matchMedia('(any-pointer: coarse)').matches) showControls();
  window.addEventListener('pointerdown', event => {
    if (event.pointerType === 'touch') showControls();
  }, true);

  const fingers = new Map();  // pointer: the button under it, or null
  const on = new Map();       // button: the pointers on it
  const press = (button, pointer) => {
    fingers.set(pointer, button);
    let pointers = on.get(button);
    if (!pointers) on.set(button, pointers = new Set());
    if (pointers.has(pointer)) return;
    pointers.add(pointer);
    button.classList.add('held');
    if (pointers.size === 1) k.holdKey(button.dataset.key, 'touch', true);
  };
  const letGo = (button, pointer) => {
    const pointers = on.get(button);
    if (!pointers || !pointers.delete(pointer)) return;
    if (pointers.size) return;
    button.classList.remove('held');
    k.holdKey(button.dataset.key, 'touch', false);
  };

  for (const button of controls) {
    button.addEventListener('pointerdown', event => {
      event.preventDefault();
      // A touch captures its pointer to the button it began on: without that the button hears
      // when the finger leaves it.
      if (button.hasPointerCapture(event.pointerId)) button.releasePointerCapture(event.pointerId);
      press(button, event.pointerId);
    });
    button.addEventListener('pointerenter', event => {
      if (fingers.has(event.pointerId)) press(button, event.pointerId);
    });
    button.addEventListener('pointerleave', event => {
      if (fingers.get(event.pointerId) === button) fingers.set(event.pointerId, null);
      letGo(button, event.pointerId);
    });
    // A long press is a key held, not the browser's menu.
    button.addEventListener('contextmenu', event => event.preventDefault());
  }
  const lift = event => {
    const button = fingers.get(event.pointerId);
    fingers.delete(event.pointerId);
    if (button) letGo(button, event.pointerId);
  };
  window.addEventListener('pointerup', lift, true);
  window.addEventListener('pointercancel', lift, true);
};
