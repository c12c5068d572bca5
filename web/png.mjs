// Reads the PNG files of the page's tests: the simulator's screenshots and the browser's.
import {readFileSync} from 'node:fs';
import {inflateSync} from 'node:zlib';

// A PNG file's chunks that these readers use: its header's size, bit depth, colour type and
// interlace; its palette, if any; and its picture data inflated, a filter byte before each row.
function readChunks(file) {
  const png = {width: 0, height: 0, depth: 0, colourType: 0, interlace: 0, palette: null};
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      png.width = body.readUInt32BE(0);
      png.height = body.readUInt32BE(4);
      [png.depth, png.colourType, png.interlace] = [body[8], body[9], body[12]];
    } else if (type === 'PLTE') {
      png.palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  png.rows = inflateSync(Buffer.concat(data));
  return png;
}

// The picture as {width, height, rgb}: three bytes a pixel, row by row.
export function readIndexedPng(path) {
  const {width, height, depth, colourType, interlace, palette, rows} =
      readChunks(readFileSync(path));
  if (depth !== 8 || colourType !== 3 || interlace !== 0)
    throw new Error(`${path}: not an 8-bit indexed picture without interlace`);
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = y * (width + 1);
    if (rows[row] !== 0) throw new Error(`${path}: row ${y} is filtered`);
    for (let x = 0; x < width; ++x) palette.copy(rgb, (y * width + x) * 3, rows[row + 1 + x] * 3,
                                                  rows[row + 1 + x] * 3 + 3);
  }
  return {width, height, rgb};
}

// Reads a screenshot of the browser's: 8-bit RGB or RGBA without interlace, any filters. The
// picture as {width, height, rgba}: four bytes a pixel, row by row.
export function readColourPng(file) {
  const {width, height, depth, colourType, interlace, rows} = readChunks(file);
  const channels = {2: 3, 6: 4}[colourType];
  if (depth !== 8 || !channels || interlace !== 0)
    throw new Error('not an 8-bit RGB or RGBA picture without interlace');
  const stride = width * channels;
  const raw = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = rows[y * (stride + 1)];
    const line = rows.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? raw[y * stride + i - channels] : 0;
      const up = y > 0 ? raw[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? raw[(y - 1) * stride + i - channels] : 0;
      const paeth = () => {
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        return a <= b && a <= c ? left : b <= c ? up : upLeft;
      };
      const predicted = [0, left, up, (left + up) >> 1][filter] ?? paeth();
      raw[y * stride + i] = (line[i] + predicted) & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let p = 0; p < width * height; ++p) raw.copy(rgba, p * 4, p * channels, p * channels + 3);
  return {width, height, rgba};
}
