// The page's sound: the PC speaker made on the browser's audio thread, in an audio worklet
// (speaker_worklet.js), by the same speaker as the window's (korvanex_speaker.wasm, packed into
// the program). The game sends each change of the speaker with the sample of the device's clock
// it lands at; it works that out from what is playing now and how far past that a change made
// now can still land, which this part reads off the device for it. Without worklets (a page
// served without a secure context) the speaker runs on the page's thread, under the old script
// node. Should the browser have no sound, or the speaker's file not come, `onProblem` hears why
// in a sentence for the player, and the game plays on in silence.
Module.korvanexSound = record => {
  const sampleRate = 48000;
  const speakerFile = 'speaker_worklet.js';
  // A change made now lands this far past the device's own latency: room for the message to
  // the audio thread and for a game clock a little behind the present.
  const margin = 0.004 * sampleRate;
  // Changes that still came too late widen that room, at most this far; it narrows again by
  // a millisecond each second.
  const largestExtra = 0.05 * sampleRate;

  const sound = {
    kind: 'off',  // 'worklet', 'script' on the page's thread, or 'none' without sound
    onProblem: null,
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
  const running = () =>
      (sound.kind === 'worklet' || sound.kind === 'script') && audio.state === 'running';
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
    } else if (sound.kind !== 'none') {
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

  const problem = text => {
    if (sound.onProblem) sound.onProblem(text);
  };
  // Without its speaker the device plays nothing, and the changes sent are dropped.
  const fileMissing = () => {
    sound.kind = 'none';
    pending = [];
    problem('The sound of the game did not load, so it plays in silence; ' +
            'reloading the page may bring it.');
  };

  // Without worklets the speaker's file comes as a plain script, once.
  const loadSpeakerScript = () => new Promise((resolve, reject) => {
    if (window.korvanexMakeSpeaker) {
      resolve();
      return;
    }
    const script = document.createElement('script');
    script.src = speakerFile;
    script.onload = resolve;
    script.onerror = reject;
    document.head.appendChild(script);
  });
  const startScriptNode = bytes => loadSpeakerScript().then(() => {
    pageSpeaker = window.korvanexMakeSpeaker(bytes, record);
    const node = audio.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = event => {
      pageSpeaker.catchUp(Math.round(event.playbackTime * sampleRate));
      event.outputBuffer.getChannelData(0).set(pageSpeaker.render(1024));
    };
    node.connect(output);
    sound.kind = 'script';
    flush();
  }, fileMissing);
  // The browser lets a page sound only after a key or a click: the first starts the device.
  // Returns whether it started now.
  sound.start = speakerBytes => {
    if (audio || sound.kind === 'none') return false;
    const Context = window.AudioContext || window.webkitAudioContext;
    try {
      // The browser's usual 10 ms buffers. Not the device's shortest, which would take 20 ms off
      // the latency: a device without a sound card (a headless browser's) then loses a few per
      // cent of its time, and the game, which keeps pace with the device, would lose them too.
      // Nor 20 ms buffers, which halve the sound's share of the processor but double the
      // latency (88 ms from a change to its sound, against 45). Larger render quanta on the
      // usual buffers save nothing: the device's wake-ups cost, not the worklet's calls.
      if (Context) audio = new Context({sampleRate, latencyHint: 'interactive'});
    } catch (error) {
      console.warn('korvanex: no sound: ' + error);
    }
    if (!audio) {
      sound.kind = 'none';
      problem('This browser gives the page no sound, so the game plays in silence.');
      return false;
    }
    output = audio.createGain();
    output.gain.value = muted ? 0 : 1;
    output.connect(audio.destination);
    extraSince = performance.now();
    // A touch starts the device before the browser counts it as the player's (at its end): the
    // device then waits for that end, or the next key or click.
    if (audio.state === 'suspended') {
      const kinds = ['touchend', 'pointerup', 'keydown', 'click'];
      const resume = () => {
        for (const kind of kinds) window.removeEventListener(kind, resume, true);
        audio.resume();
      };
      for (const kind of kinds) window.addEventListener(kind, resume, true);
    }
    if (!audio.audioWorklet) {
      startScriptNode(speakerBytes);
      return true;
    }
    audio.audioWorklet.addModule(speakerFile).then(() => {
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
