// The page's side of the web machine: the state files in the browser's storage, the keyboard,
// the screen on the canvas, and the speaker through the browser's audio.
Module.korvanex = (() => {
  const params = new URLSearchParams(location.search);
  const k = {
    // The browser tests ask for a record of the tones, key bytes and frame ends.
    recording: params.has('record'),
    tones: [],
    keyBytes: [],
    frameEnds: [],
    soundLatencies: [],  // seconds
    soundBlocks: 0,      // sent to the worklet
    ready: false,
    waiting: false,  // the game waits for a key
    wake: null,
    pictures: 0,
    pictureTime: {scaling: 0, putting: 0},  // milliseconds, for the benchmark
    exitStatus: null,
    storing: false,
    storeAgain: false,
    stores: 0,
    sound: 'off',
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

  // One copy to the browser's storage at a time; a write meanwhile asks for another.
  k.storeFiles = () => {
    if (k.storing) {
      k.storeAgain = true;
      return;
    }
    k.storing = true;
    FS.syncfs(false, error => {
      k.storing = false;
      if (error) console.warn('korvanex: could not store the files: ' + error);
      else ++k.stores;
      if (k.storeAgain) {
        k.storeAgain = false;
        k.storeFiles();
      }
    });
  };

  k.programEnded = status => {
    queueMicrotask(showPicture);
    k.exitStatus = status;
    const ended = document.getElementById('ended');
    if (ended) ended.hidden = false;
  };

  // Should the program fail to load or start, the page says so where it said it was loading.
  Module.onAbort = what => {
    const loading = document.getElementById('loading');
    if (!loading) return;
    loading.textContent = 'KORVANEX could not start: ' + what;
    loading.className = 'failed';
  };

  // The state files live in the browser's storage, loaded before the game starts.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir('/korvanex');
    FS.mount(IDBFS, {}, '/korvanex');
    addRunDependency('korvanex-storage');
    FS.syncfs(true, error => {
      if (error) console.warn('korvanex: could not load the files: ' + error);
      removeRunDependency('korvanex-storage');
    });
  });

  // The screen: the machine scales the picture to its 4:3 place on the canvas by the crisp rule
  // and says which rows changed; the canvas, as large as its box in real pixels, takes those.
  // The rest of the canvas stays black. The picture is shown when the game gives the thread to
  // the page (a frame's delay, a waiting screen, a short yield), not in an animation frame: the
  // browser then draws the canvas without a frame of the page's own (three points of a core less
  // in play without a graphics card), and a hidden page draws nothing.
  let canvas = null;
  let presentAsked = false;

  const present = () => {
    presentAsked = false;
    const box = canvas.getBoundingClientRect();
    const scale = window.devicePixelRatio || 1;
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
  // The speaker: the machine renders its samples, an audio worklet plays them from a short
  // queue that it asks to be topped up (or, without worklets, the old script node pulls them).
  // The queue is topped up a block at a time whenever it runs below its low water mark. A change
  // of the speaker made as a block is rendered lands the machine's headroom past that block's
  // end: it sounds once the queue ahead of the block, the block and the headroom have played,
  // plus the device's own latency. The device takes about 10 ms at a time: the low water mark
  // leaves the page's thread about as long again to answer.
  const lowWater = 1024, block = 512;
  const workletSource = `
    class KorvanexSpeaker extends AudioWorkletProcessor {
      constructor() {
        super();
        this.blocks = [];
        this.offset = 0;
        this.queued = 0;
        this.asked = 0;
        this.starved = 0;  // samples of silence for want of a block, once the first came
        this.waits = [];   // for each block, the samples from its arrival to its headroom's end
        this.port.onmessage = event => {
          if (event.data.flush) {  // the sound rests: what is left is silence
            this.blocks = [];
            this.offset = 0;
            this.queued = 0;
            this.fed = false;
            return;
          }
          const {samples, headroom} = event.data;
          this.waits.push(this.queued + samples.length + headroom);
          this.blocks.push(samples);
          this.fed = true;
          this.queued += samples.length;
          this.asked -= samples.length;
        };
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let i = 0;
        while (i < out.length && this.blocks.length) {
          const block = this.blocks[0];
          const n = Math.min(out.length - i, block.length - this.offset);
          out.set(block.subarray(this.offset, this.offset + n), i);
          i += n;
          this.offset += n;
          this.queued -= n;
          if (this.offset === block.length) {
            this.blocks.shift();
            this.offset = 0;
          }
        }
        out.fill(0, i);
        if (this.fed) this.starved += out.length - i;
        if (this.queued + this.asked < ${lowWater}) {
          this.port.postMessage({count: ${block}, starved: this.starved, waits: this.waits});
          this.waits = [];
          this.asked += ${block};
        }
        return true;
      }
    }
    registerProcessor('korvanex-speaker', KorvanexSpeaker);`;

  let audio = null;
  let speakerNode = null;
  let headroom = 0;  // samples
  const render = count => {
    const samples = Module._korvanex_render_sound(count) >> 2;
    return HEAPF32.slice(samples, samples + count);
  };
  // After a while of silence the sound device rests, until the next tone (or key).
  const restIfSilent = () => {
    if (!Module._korvanex_sound_may_rest()) return;
    audio.suspend();
    if (speakerNode) speakerNode.port.postMessage({flush: true});
  };
  k.soundState = () => audio ? audio.state : 'off';
  k.wakeSound = () => {
    if (audio && audio.state === 'suspended') audio.resume();
  };
  const scriptNode = () => {
    const node = audio.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = event => {
      event.outputBuffer.getChannelData(0).set(render(1024));
      restIfSilent();
    };
    node.connect(audio.destination);
    k.sound = 'script';
  };
  const startSound = () => {
    if (audio) {
      if (audio.state === 'suspended') audio.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    // Not the device's shortest buffers, which would halve the latency: a device without a sound
    // card (a headless browser's) then loses a few per cent of its time, and the game, which
    // keeps pace with the device, would lose them too; they also cost twice the processor time.
    audio = new Context({sampleRate: 48000, latencyHint: 'interactive'});
    Module._korvanex_start_sound();
    headroom = Module._korvanex_sound_headroom();
    if (!audio.audioWorklet) {
      scriptNode();
      return;
    }
    const url = URL.createObjectURL(new Blob([workletSource], {type: 'text/javascript'}));
    audio.audioWorklet.addModule(url).then(() => {
      const node = new AudioWorkletNode(
          audio, 'korvanex-speaker', {numberOfInputs: 0, outputChannelCount: [1]});
      node.port.onmessage = event => {
        const samples = render(event.data.count);
        ++k.soundBlocks;
        k.soundStarved = event.data.starved;
        // How long a change of the speaker waits before it sounds: the benchmark's latency.
        const device = (audio.baseLatency || 0) + (audio.outputLatency || 0);
        for (const wait of event.data.waits)
          k.soundLatencies.push(wait / audio.sampleRate + device);
        if (k.soundLatencies.length > 1000) k.soundLatencies.splice(0, 500);
        node.port.postMessage({samples, headroom}, [samples.buffer]);
        restIfSilent();
      };
      speakerNode = node;
      node.connect(audio.destination);
      k.sound = 'worklet';
    }, scriptNode);
  };

  const toggleFullscreen = () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else canvas.parentElement.requestFullscreen().catch(() => {});
  };

  const onKey = (event, down) => {
    const usage = Module.korvanexKeyUsages[event.code];
    if (usage === undefined || event.metaKey) return;
    event.preventDefault();
    if (!k.ready) return;
    startSound();
    if (Module._korvanex_key(usage, down, event.repeat, event.altKey)) toggleFullscreen();
    if (k.wake) k.wake();
  };
  const releaseKeys = () => {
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
    k.ready = true;
    presentNow();
  };
  return k;
})();
