// The PC speaker on the browser's audio thread: the same speaker as the window's
// (korvanex_speaker.wasm, which the page hands over), in an audio worklet. A file of its own, so
// that a page whose scripts may come only from its own site can load it. Without worklets (a page
// served without a secure context) the page loads this file as a plain script and runs the
// speaker on its own thread with korvanexMakeSpeaker.

// The speaker in wasm: its changes and its samples, and when recording the loudest sample since
// it was last asked.
function korvanexMakeSpeaker(bytes, record) {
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
      const out =
          new Float32Array(exports.memory.buffer, exports.korvanex_speaker_render(count), count);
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

if (typeof registerProcessor === 'function') {
  class KorvanexSpeaker extends AudioWorkletProcessor {
    constructor(options) {
      super();
      const {speaker, record} = options.processorOptions;
      this.speaker = korvanexMakeSpeaker(speaker, record);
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
  registerProcessor('korvanex-speaker', KorvanexSpeaker);
}
