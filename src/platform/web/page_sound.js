// The page's sound: the PC speaker made on the browser's audio thread, in an audio worklet, by
// the same speaker as the window's (korvanex_speaker.wasm, packed into the program). The game
// sends each change of the speaker with the sample of the device's clock it lands at; it works
// that out from what is playing now and how far past that a change made now can still land,
// which this part reads off the device for it. Without worklets (a page served without a
// secure context) the speaker runs on the page's thread, under the old script node.
Module.korvanexSound = record => {
  const sampleRate = 48000;
  // A change made now lands this far past the device's own latency: room for the message to
  // the audio thread and for a game clock a little behind the present.
  const margin = 0.004 * sampleRate;
  // Changes that still came too late widen that room, at most this far; it narrows again by
  // a millisecond each second.
  const largestExtra = 0.05 * sampleRate;

  // The speaker in wasm, for the worklet or the page's thread: its changes and its samples,
  // and when recording the loudest sample since it was last asked.
  function makeSpeaker(bytes, record) {
    const {exports} = new WebAssembly.Instance(new WebAssembly.Module(bytes), {
      env: {emscripten_notify_memory_growth() {}},
      wasi_snapshot_preview1: {proc_exit(code) { throw new Error('the speaker ended: ' + code); }},
    });
    exports._initialize();
    let loudest = 0;
    const speaker = {
      // Where the change lands: later than `at` if it came too late for it.
      change: (at, frequency) => exports.korvanex_speaker_change(at, frequency),
      render(count) {
        const out = new Float32Array(
            exports.memory.buffer, exports.korvanex_speaker_render(count), count);
        if (record) for (const x of out) loudest = Math.max(loudest, Math.abs(x));
        return out;
      },
      takeLoudest() {
        const taken = loudest;
        loudest = 0;
        return taken;
      },
      // The speaker's samples count the device's from its start: it skips what went before.
      catchUp(frame) {
        for (let left; (left = frame - exports.korvanex_speaker_position()) > 0;)
          speaker.render(Math.min(left, 8192));
      },
      // Changes as sent: at, frequency, at, frequency...; the lateness of the latest.
      take(changes, landed) {
        let late = 0;
        for (let i = 0; i < changes.length; i += 2) {
          const where = speaker.change(changes[i], changes[i + 1]);
          late = Math.max(late, where - changes[i]);
          if (landed) landed.push(where);
        }
        return late;
      },
    };
    return speaker;
  }

  // The worklet's own name for it, whatever a minifier calls it here.
  const workletSource = `const makeSpeaker = ${makeSpeaker};
    class KorvanexSpeaker extends AudioWorkletProcessor {
      constructor(options) {
        super();
        const {speaker, record} = options.processorOptions;
        this.speaker = makeSpeaker(speaker, record);
        this.port.onmessage = ({data: {changes, adapt}}) => {
          const landed = record ? [] : null;
          const late = this.speaker.take(changes, landed);
          if (landed || (adapt && late > 0)) {
            this.port.postMessage(
                {late: adapt ? late : 0, landed, loudest: this.speaker.takeLoudest()});
          }
        };
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        this.speaker.catchUp(currentFrame);
        out.set(this.speaker.render(out.length));
        return true;
      }
    }
    registerProcessor('korvanex-speaker', KorvanexSpeaker);`;

  const sound = {
    kind: 'off',          // 'worklet', or 'script' on the page's thread
    // When recording: for each change made while the device ran, the seconds from when it was
    // made to when it sounds; the changes sent and taken by the speaker; those that came too late
    // for their sample; the loudest sample played.
    latencies: [],
    changesSent: 0,
    changesTaken: 0,
    changesLate: 0,
    loudest: 0,
  };
  let audio = null;
  let output = null;       // where the speaker goes to the device: silenced when muted
  let muted = false;
  let speakerNode = null;  // the worklet's
  let pageSpeaker = null;  // the page thread's, without worklets
  let extra = 0;           // samples
  let extraSince = 0;      // when it last narrowed (ms)
  let pending = [];
  let pendingAdapt = true;  // every change pending was made while the device ran
  let flushAsked = false;
  const playingAtMade = [];  // when recording: what played as each change sent was made

  // Ready once the speaker is there, in the worklet or on the page's thread.
  const running = () => sound.kind !== 'off' && audio.state === 'running';
  sound.state = () => audio ? audio.state : 'off';

  // What the device plays now, in samples of its clock. While it does not run it goes on, once
  // woken, from what it had rendered.
  sound.playing = () => {
    if (!audio) return 0;
    const stamp = running() && audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
    if (!stamp || !(stamp.performanceTime > 0)) return audio.currentTime * sampleRate;
    return stamp.contextTime * sampleRate +
           (performance.now() - stamp.performanceTime) * (sampleRate / 1000);
  };
  sound.running = running;
  // How far past what plays now a change made now should land.
  sound.lead = () => {
    if (!audio) return 0;
    const now = performance.now();
    const narrowing = Math.floor((now - extraSince) / 1000);
    if (narrowing > 0) {
      extra = Math.max(0, extra - narrowing * sampleRate / 1000);
      extraSince += narrowing * 1000;
    }
    const device = (audio.baseLatency || 0) + (audio.outputLatency || 0);
    return device * sampleRate + margin + extra;
  };

  const tooLate = late => {
    if (late <= 0) return;
    extra = Math.min(largestExtra, extra + late + sampleRate / 1000);
    extraSince = performance.now();
  };
  const heard = ({late, landed, loudest}) => {
    tooLate(late);
    if (!landed) return;
    sound.changesTaken += landed.length;
    sound.loudest = Math.max(sound.loudest, loudest || 0);
    for (const where of landed) {
      const [at, playing] = playingAtMade.shift();
      if (playing === null) continue;
      sound.latencies.push((where - playing) / sampleRate);
      if (where > at) ++sound.changesLate;
    }
    if (sound.latencies.length > 1000) sound.latencies.splice(0, 500);
  };

  // The changes made while the game ran go to the speaker when it gives the page the thread.
  const flush = () => {
    flushAsked = false;
    if (!pending.length) return;
    if (speakerNode) {
      speakerNode.port.postMessage({changes: pending, adapt: pendingAdapt});
    } else if (pageSpeaker) {
      const landed = record ? [] : null;
      const late = pageSpeaker.take(pending, landed);
      heard({late: pendingAdapt ? late : 0, landed, loudest: pageSpeaker.takeLoudest()});
    } else {
      return;  // the speaker is not there yet: they wait for it
    }
    pending = [];
    pendingAdapt = true;
  };
  // From sample `at` of the device's clock on, the speaker sounds `frequency`.
  sound.change = (at, frequency) => {
    pending.push(at, frequency);
    if (!running()) pendingAdapt = false;
    if (record) {
      playingAtMade.push([at, running() ? sound.playing() : null]);
      ++sound.changesSent;
    }
    if (!flushAsked) {
      flushAsked = true;
      queueMicrotask(flush);
    }
  };

  // After a while of silence the device rests, until the next tone.
  sound.rest = () => {
    if (audio && audio.state === 'running') audio.suspend();
  };
  sound.wake = () => {
    if (audio && audio.state === 'suspended') audio.resume();
  };

  // The page's mute: the speaker goes on as before, unheard, so that the game keeps its pace.
  sound.mute = on => {
    muted = on;
    if (output) output.gain.value = on ? 0 : 1;
  };
  sound.muted = () => muted;

  const startScriptNode = bytes => {
    pageSpeaker = makeSpeaker(bytes, record);
    const node = audio.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = event => {
      pageSpeaker.catchUp(Math.round(event.playbackTime * sampleRate));
      event.outputBuffer.getChannelData(0).set(pageSpeaker.render(1024));
    };
    node.connect(output);
    sound.kind = 'script';
    flush();
  };
  // The browser lets a page sound only after a key or a click: the first starts the device.
  // Returns whether it started now.
  sound.start = speakerBytes => {
    if (audio) return false;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    // Not the device's shortest buffers, which would take 20 ms off the latency: a device
    // without a sound card (a headless browser's) then loses a few per cent of its time, and
    // the game, which keeps pace with the device, would lose them too.
    audio = new Context({sampleRate, latencyHint: 'interactive'});
    output = audio.createGain();
    output.gain.value = muted ? 0 : 1;
    output.connect(audio.destination);
    extraSince = performance.now();
    if (!audio.audioWorklet) {
      startScriptNode(speakerBytes);
      return true;
    }
    const url = URL.createObjectURL(new Blob([workletSource], {type: 'text/javascript'}));
    audio.audioWorklet.addModule(url).then(() => {
      speakerNode = new AudioWorkletNode(audio, 'korvanex-speaker', {
        numberOfInputs: 0,
        outputChannelCount: [1],
        processorOptions: {speaker: speakerBytes, record},
      });
      speakerNode.port.onmessage = event => heard(event.data);
      speakerNode.connect(output);
      sound.kind = 'worklet';
      flush();
    }, () => startScriptNode(speakerBytes));
    return true;
  };
  return sound;
};
