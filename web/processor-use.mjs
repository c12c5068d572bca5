// What a browser costs the processor, read from /proc: the browser's process and all its
// descendants, in all and by part.
import {readdirSync, readFileSync} from 'node:fs';

import {sleep} from './game-page.mjs';

const ticksPerSecond = 100;  // the kernel's clock ticks in /proc

const round = (value, digits = 1) => Number(value.toFixed(digits));

// The processor time (seconds) of a process and all its descendants, in all and by part: the
// page's own thread, the compositing (the renderer's compositor and the display compositor of
// the GPU process, which draws in software here), the sound (the audio threads of the renderer
// and the audio service) and the rest (with the GPU process's other threads, where WebGL draws).
export function processorTime(pid) {
  const processes = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      processes.set(Number(entry), Number(fields[1]));
    } catch {}
  }
  const family = [pid];
  for (let i = 0; i < family.length; ++i)
    for (const [child, parent] of processes)
      if (parent === family[i]) family.push(child);
  const time = {all: 0, page: 0, compositing: 0, sound: 0, rest: 0};
  const secondsOf = stat => {
    const fields = stat.replace(/^.*\) /, '').split(' ');
    return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
  };
  for (const member of family) {
    try {
      // The process's own figure keeps the time of threads that have ended.
      time.all += secondsOf(readFileSync(`/proc/${member}/stat`, 'utf8'));
      const kind = readFileSync(`/proc/${member}/cmdline`, 'utf8');
      for (const thread of readdirSync(`/proc/${member}/task`)) {
        const stat = readFileSync(`/proc/${member}/task/${thread}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const part = kind.includes('--type=renderer') && Number(thread) === member ? 'page'
                   : /Compositor/.test(name)                                      ? 'compositing'
                   : /Audio/.test(name) || kind.includes('AudioService')          ? 'sound'
                                                                                  : 'rest';
        if (part !== 'rest') time[part] += secondsOf(stat);
      }
    } catch {}  // a process or thread that has ended meanwhile
  }
  time.rest = time.all - time.page - time.compositing - time.sound;
  return time;
}

// The browser's processor use over `milliseconds`, as shares of a core: all, then by part.
export async function processorUse(pid, milliseconds) {
  const before = processorTime(pid), start = Date.now();
  await sleep(milliseconds);
  const after = processorTime(pid), seconds = (Date.now() - start) / 1000;
  const use = {};
  // The threads are read a moment after their process: a rest near nought may fall below it.
  for (const part in after)
    use[part] = Math.max(0, round((after[part] - before[part]) / seconds * 100));
  return use;
}

export const parts = use => `${use.all} (page ${use.page}, compositing ${use.compositing}, ` +
                            `sound ${use.sound}, rest ${use.rest})`;

// Of several measures, the one whose total is the median: a machine shared with others makes
// single figures scatter by a few points.
export function medianUse(uses) {
  const sorted = [...uses].sort((a, b) => a.all - b.all);
  return sorted[Math.floor(sorted.length / 2)];
}
