// The page's side of the web machine: the state files in the browser's storage, the keyboard,
// the screen on the canvas, and the speaker through the browser's audio.
Module.korvanex = (() => {
  const params = new URLSearchParams(location.search);
  // What the storage has to say goes in one line on the page (page_menu.js puts it there).
  const storage = Module.korvanexStorage('/korvanex', line => {
    if (line) console.warn('korvanex: ' + line);
    k.storageNote = line;
    const note = document.getElementById('storage-note');
    if (note) {
      note.textContent = line;
      note.hidden = !line;
    }
  });
  const k = {
    // The browser tests ask for a record of the tones, key bytes and frame ends.
    recording: params.has('record'),
    tones: [],
    keyBytes: [],
    // The keyboard bytes the machine has had from the page, and handed to the game, so far.
    keyBytesReceived: 0,
    keyBytesTaken: 0,
    frameEnds: [],
    ready: false,
    waiting: false,  // the game waits for a key
    wake: null,
    pictures: 0,
    pictureTime: {scaling: 0, putting: 0},  // milliseconds, for the benchmark
    exitStatus: null,
    storage,
    // The files stored so far, and whether a store is under way or waits.
    get stores() {
      return storage.stores;
    },
    get storing() {
      return storage.storing;
    },
    storageNote: '',  // the last line the storage said on the page
  };

  // The calendar time at the start; the tests set it to play the simulator's game.
  k.calendarStart = () => {
    k.startedAt = performance.now();  // when the machine started
    const clock = Number(params.get('clock'));
    return params.has('clock') && Number.isFinite(clock) ? clock : Date.now() / 1000;
  };

  // A message to ourselves comes back sooner than the shortest timer.
  const channel = new MessageChannel();
  const yielded = [];
  channel.port1.onmessage = () => yielded.shift()();
  // Whenever the game gives the page its thread, the page shows what the game has drawn.
  k.yieldToPage = () => new Promise(resolve => {
    queueMicrotask(showPicture);
    yielded.push(resolve);
    channel.port2.postMessage(0);
  });

  k.sleep = milliseconds => new Promise(resolve => {
    queueMicrotask(showPicture);
    setTimeout(resolve, milliseconds);
  });

  k.waitForKey = milliseconds => new Promise(resolve => {
    queueMicrotask(showPicture);
    k.waiting = true;
    const done = () => {
      clearTimeout(timer);
      k.wake = null;
      k.waiting = false;
      resolve();
    };
    const timer = setTimeout(done, milliseconds);
    k.wake = done;
  });

  // Each file the game writes is stored by itself, in the background (page_storage.js).
  k.storeFile = (name, bytes) => storage.store(name, bytes);

  // After EXIT the page offers another game: a new start of the page, once the files are stored.
  k.programEnded = status => {
    queueMicrotask(showPicture);
    k.exitStatus = status;
    const ended = document.getElementById('ended');
    if (!ended) return;
    ended.hidden = false;
    const again = document.getElementById('play-again');
    if (!again) return;
    again.addEventListener('click', () => {
      again.disabled = true;
      const reload = () => k.storing ? setTimeout(reload, 50) : location.reload();
      reload();
    });
    again.focus();
  };

  // A line for the player below the picture, about something the game does without.
  k.notice = text => {
    const notice = document.getElementById('notice');
    if (!notice) return;
    notice.textContent = text;
    notice.hidden = false;
  };

  // Should the program fail to load or start, the page says so in a plain sentence where it said
  // it was loading, unless it has said why already (the page's start found no WebAssembly, or
  // korvanex.js did not come). The details go to the browser's console.
  Module.onAbort = what => {
    console.warn('korvanex: the program stopped: ' + what);
    const loading = document.getElementById('loading');
    if (!loading || loading.classList.contains('failed')) return;
    loading.textContent = k.ready
        ? 'The game stopped on an error it cannot recover from; reloading the page starts it again.'
        : 'The game could not be loaded: a part of it (korvanex.wasm) did not arrive or is ' +
          'damaged; reloading the page may help.';
    loading.classList.add('failed');
    loading.hidden = false;
  };

  // The state files are read from the browser's storage before the game starts.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir('/korvanex');
    addRunDependency('korvanex-storage');
    storage.load().then(() => removeRunDependency('korvanex-storage'));
  });

  // The screen: the machine scales the picture to its 4:3 place on the canvas by the crisp rule
  // and says which rows changed; the canvas takes those. The rest of the canvas stays black.
  // On a sharp screen the canvas is not as large as its box in real pixels, which would cost
  // four times the work at two real pixels to a CSS pixel and nine at three: it has at most
  // 1.15 pixels to a CSS pixel across, and the browser enlarges it by a whole multiple, pixel
  // for pixel (page.css), which keeps the picture crisp at about the cost of a plain screen.
  // The picture is shown when the game gives the thread to the page (a frame's delay, a
  // waiting screen, a short yield), not in an animation frame: the
  // browser then draws the canvas without a frame of the page's own (three points of a core less
  // in play without a graphics card), and a hidden page draws nothing.
  let canvas = null;
  let presentAsked = false;

  // Canvas pixels to a CSS pixel at this many real pixels to a CSS pixel: the real pixels
  // divided by the smallest whole enlargement that leaves no more than 1.15.
  k.canvasScale = (ratio = window.devicePixelRatio || 1) =>
      ratio / Math.max(1, Math.ceil(ratio / 1.15 - 1e-9));

  const present = () => {
    presentAsked = false;
    const box = canvas.getBoundingClientRect();
    const scale = k.canvasScale();
    const width = Math.max(1, Math.round(box.width * scale));
    const height = Math.max(1, Math.round(box.height * scale));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const started = performance.now();
    const update = Module._korvanex_picture(width, height) >> 2;
    const [pixels, x, y, w, h, top, bottom, left, right] = HEAP32.subarray(update, update + 9);
    k.place = [x, y, w, h];
    const scaled = performance.now();
    k.pictureTime.scaling += scaled - started;
    if (bottom <= top || right <= left) return;
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h);
    // Desynchronized: the canvas goes to the screen past the page's compositor, whose work
    // without a graphics card it saves.
    canvas.getContext('2d', {alpha: false, desynchronized: true})
        .putImageData(image, x, y, left, top, right - left, bottom - top);
    k.pictureTime.putting += performance.now() - scaled;
    ++k.pictures;
    if (k.pictures === 1) {
      k.firstPictureAt = performance.now();
      const loading = document.getElementById('loading');
      if (loading) loading.hidden = true;
    }
  };
  function showPicture() {
    if (presentAsked && canvas && !document.hidden) present();
  }
  // The machine asks for this when the screen has changed.
  k.askToPresent = () => {
    presentAsked = true;
  };
  // So does a change of the page's size or visibility, between two of the game's steps.
  const presentNow = () => {
    presentAsked = true;
    showPicture();
  };
  // The speaker (page_sound.js); it starts with the first key or click.
  const sound = Module.korvanexSound(k.recording);
  k.sound = sound;
  sound.onProblem = k.notice;
  const startSound = () => {
    if (!sound.start(FS.readFile('/speaker.wasm'))) return;
    k.tonesBeforeSound = k.tones.length;
    Module._korvanex_start_sound();
  };

  const toggleFullscreen = () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else canvas.parentElement.requestFullscreen().catch(() => {});
  };

  const onKey = (event, down) => {
    const usage = Module.korvanexKeyUsages[event.code];
    // Once the game has ended the keys are the page's again (ENTER on "Play again").
    if (usage === undefined || event.metaKey || k.exitStatus !== null) return;
    event.preventDefault();
    if (!k.ready) return;
    startSound();
    if (Module._korvanex_key(usage, down, event.repeat, event.altKey)) toggleFullscreen();
    if (k.wake) k.wake();
  };

  // The on-screen controls and the pad press keys as the keyboard does (by KeyboardEvent.code).
  // A key held by several of them (a finger and the pad's stick) goes up once all let go.
  const holders = new Map();  // code: the set of what holds it
  k.pressKey = (code, down) => {
    const usage = Module.korvanexKeyUsages[code];
    if (usage === undefined || !k.ready) return;
    startSound();
    Module._korvanex_key(usage, down, false, false);
    if (k.wake) k.wake();
  };
  k.holdKey = (code, holder, held) => {
    let holding = holders.get(code);
    if (!holding) holders.set(code, holding = new Set());
    const wasDown = holding.size > 0;
    if (held) holding.add(holder);
    else holding.delete(holder);
    if (wasDown !== holding.size > 0) k.pressKey(code, held);
  };
  const releaseKeys = () => {
    holders.clear();
    if (!k.ready) return;
    Module._korvanex_release_keys();
    if (k.wake) k.wake();
  };

  Module.onRuntimeInitialized = () => {
    canvas = document.getElementById('screen');
    window.addEventListener('keydown', event => onKey(event, true), true);
    window.addEventListener('keyup', event => onKey(event, false), true);
    window.addEventListener('blur', releaseKeys);
    document.addEventListener('visibilitychange', () => {
      if (document.hidden) releaseKeys();
      else presentNow();
    });
    window.addEventListener('mousedown', () => k.ready && startSound());
    window.addEventListener('touchstart', () => k.ready && startSound());
    window.addEventListener('resize', presentNow);
    document.addEventListener('fullscreenchange', presentNow);
    Module.korvanexTouch(k);
    Module.korvanexPad(k);
    k.ready = true;
    presentNow();
  };
  return k;
})();
