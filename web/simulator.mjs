// The simulator of the same tree (build/korvanex-sim, or KORVANEX_SIM), for the browser tests.
import {spawnSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {readIndexedPng} from './png.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const simulator =
    resolve(process.env.KORVANEX_SIM || join(here, '..', 'build', 'korvanex-sim'));
// The calendar time both machines start at (the page's `?clock=`): it seeds the random numbers.
export const clock = 1000000000;
// The files the game keeps.
export const stateFiles = ['speed.spa', 'korvanex.snd', 'korvanex.sav'];

// One run from the state files `start` ({name: bytes}) in a directory of its own: {status,
// tones: [{t, hz}], files (the bytes of every write), state (the state files at the end), shots
// (the pictures at `shotsAt`)}. `keyLines` are the lines of a key script; status is the
// program's, or 0 when it was still running at `until`.
export function runSimulator(start, keyLines, {until, shotsAt = []} = {}) {
  const directory = mkdtempSync(join(tmpdir(), 'korvanex-sim-'));
  try {
    for (const [name, bytes] of Object.entries(start))
      writeFileSync(join(directory, name), Uint8Array.from(bytes));
    const keys = join(directory, 'keys.txt'), trace = join(directory, 'trace.jsonl');
    writeFileSync(keys, keyLines.join('\n') + '\n');
    const args = ['--dir', directory, '--clock', String(clock), '--keys', keys, '--trace', trace];
    if (until !== undefined) args.push('--until', String(until));
    shotsAt.forEach((t, i) => args.push('--shot', `${t}:${join(directory, `shot${i}.png`)}`));
    const run = spawnSync(simulator, args, {timeout: 60000, encoding: 'utf8'});
    if (run.error || run.signal)
      throw new Error(`the simulator failed: ${run.error || run.signal}`);
    if (run.stderr) throw new Error(`the simulator said: ${run.stderr}`);
    const events = readFileSync(trace, 'utf8').trim().split('\n').map(line => JSON.parse(line));
    const files = {};
    for (const e of events)
      if (e.ev === 'file' && e.op === 'write') files[e.name] = e.bytes;
    const state = {};
    for (const name of stateFiles)
      if (existsSync(join(directory, name)))
        state[name] = Array.from(readFileSync(join(directory, name)));
    return {
      status: run.status,
      tones: events.filter(e => e.ev === 'tone').map(({t, hz}) => ({t, hz})),
      files,
      state,
      shots: shotsAt.map((_, i) => readIndexedPng(join(directory, `shot${i}.png`))),
    };
  } finally {
    rmSync(directory, {recursive: true, force: true});
  }
}

// A run from no state files: {status, tones (hz only), files, shot (at `shotAt`)}.
export function simulate(keyLines, {until, shotAt} = {}) {
  const run = runSimulator({}, keyLines, {until, shotsAt: shotAt === undefined ? [] : [shotAt]});
  return {
    status: run.status,
    tones: run.tones.map(tone => tone.hz),
    files: run.files,
    shot: shotAt !== undefined ? run.shots[0] : null,
  };
}

// The speed the simulator finds with CTRL pressed `pressed` milliseconds after its start.
export function simulatedSpeed(pressed) {
  const run = simulate([`${(pressed / 1000).toFixed(3)} tap CTRL`], {until: 20});
  return run.files['speed.spa'].length;
}
