// Reads the simulator's screenshots: 8-bit indexed PNG files without filters or interlace.
import {readFileSync} from 'node:fs';
import {inflateSync} from 'node:zlib';

// The picture as {width, height, rgb}: three bytes a pixel, row by row.
export function readIndexedPng(path) {
  const file = readFileSync(path);
  let width = 0, height = 0, palette = null;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0)
        throw new Error(`${path}: not an 8-bit indexed picture without interlace`);
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const rows = inflateSync(Buffer.concat(data));
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = y * (width + 1);
    if (rows[row] !== 0) throw new Error(`${path}: row ${y} is filtered`);
    for (let x = 0; x < width; ++x) palette.copy(rgb, (y * width + x) * 3, rows[row + 1 + x] * 3,
                                                  rows[row + 1 + x] * 3 + 3);
  }
  return {width, height, rgb};
}
