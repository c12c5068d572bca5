// Bare pages that each show a picture like the game's in another way: 320 x 200 palette
// indices, a starfield that changes rows all over it 25 times a second, at 4:3 by the crisp
// rule in the middle of a canvas as large as the game's in the benchmark's window (a box of
// 1024 x 730). What each costs the browser is what that way of showing the picture costs,
// the game aside.
//
// The 2D pages at the canvas's size put pictures made once, so that they cost what the page's
// putImageData costs and nothing of the scaling (which the game does in its wasm); the others
// get the real picture each frame. Every page counts its pictures in `window.shown`.

const common = `
  const box = {width: 1024, height: 730};
  const picture = {width: 320, height: 200};
  // The largest 4:3 rectangle in the middle of the box, as the game places its picture.
  const place = box.width * 3 >= box.height * 4
      ? {width: Math.floor((box.height * 4 + 1) / 3), height: box.height}
      : {width: box.width, height: Math.floor((box.width * 3 + 2) / 4)};
  place.x = Math.floor((box.width - place.width) / 2);
  place.y = Math.floor((box.height - place.height) / 2);

  const indices = new Uint8Array(picture.width * picture.height);
  const palette = new Uint8Array(256 * 4);
  for (let i = 0; i < 256; ++i) palette.set([i * 37 & 255, i * 91 & 255, i * 53 & 255, 255], i * 4);
  const stars = Array.from({length: 150}, (_, i) => ({
    x: i * 97 % picture.width, y: i * 61 % picture.height, speed: 1 + i % 3, colour: 1 + i % 15}));
  let frame = 0;
  // The next frame: every star falls, and a block in the middle flickers.
  function nextFrame() {
    ++frame;
    for (const star of stars) indices[star.y * picture.width + star.x] = 0;
    for (const star of stars) {
      star.y = (star.y + star.speed) % picture.height;
      indices[star.y * picture.width + star.x] = star.colour;
    }
    for (let y = 150; y < 170; ++y)
      indices.fill(20 + (frame & 1), y * picture.width + 140, y * picture.width + 180);
  }
  const colourOf = new Uint32Array(palette.buffer);
  function colours(rgba = new Uint8Array(indices.length * 4)) {
    const pixels = new Uint32Array(rgba.buffer);
    for (let i = 0; i < indices.length; ++i) pixels[i] = colourOf[indices[i]];
    return rgba;
  }

  // The crisp rule's taps along one direction: for each output pixel, the two picture pixels
  // it blends and the second's weight out of 256 (enlarged by a whole multiple, then scaled
  // smoothly to its place).
  const multiple = Math.max(Math.ceil(place.width / picture.width),
                            Math.ceil(place.height / picture.height), 1);
  function taps(source, out) {
    const result = new Uint16Array(out * 4);
    const enlarged = source * multiple, step = enlarged / out;
    for (let o = 0; o < out; ++o) {
      const at = Math.min(Math.max((o + 0.5) * step - 0.5, 0), enlarged - 1);
      const left = Math.trunc(at), right = Math.min(left + 1, enlarged - 1);
      const first = Math.trunc(left / multiple), second = Math.trunc(right / multiple);
      result.set([first, second, first === second ? 0 : Math.round((at - left) * 256), 0], o * 4);
    }
    return result;
  }
  const columns = taps(picture.width, place.width), rows = taps(picture.height, place.height);

  const canvas = document.querySelector('canvas');
  canvas.width = box.width;
  canvas.height = box.height;
  window.shown = 0;
  const every40ms = show => setInterval(() => {
    nextFrame();
    show();
    ++window.shown;
  }, 40);
`;

const page = (script, canvasStyle = '') => `<!doctype html><html><head>
  <link rel="icon" href="data:,"><style>
  html, body { margin: 0; background: #000; }
  canvas { width: 1024px; height: 730px; display: block; ${canvasStyle} }
  </style></head><body><canvas></canvas><script>${common}${script}</script></body></html>`;

// As the page does now: the changed part of the picture (three quarters of its rows in play)
// put on a 2D canvas.
const putImageData = attributes => page(`
  const context = canvas.getContext('2d', ${attributes});
  const images = [0xFF282828, 0xFF505050].map(grey => {
    const image = new ImageData(place.width, place.height);
    new Uint32Array(image.data.buffer).fill(grey);  // opaque, as the game's
    return image;
  });
  const changedRows = Math.round(place.height * 0.77);
  every40ms(() => context.putImageData(images[frame & 1], place.x, place.y,
                                       0, 0, place.width, changedRows));`);

// A smaller canvas that the browser enlarges to the picture's place: not the crisp rule's
// pixels (the browser's own scaling), but fewer of them for the page to put.
const enlargedByTheBrowser = (width, height, rendering) => page(`
  canvas.width = ${width};
  canvas.height = ${height};
  canvas.style.width = place.width + 'px';
  canvas.style.height = place.height + 'px';
  canvas.style.marginLeft = place.x + 'px';
  const context = canvas.getContext('2d', {alpha: false, desynchronized: true});
  const image = new ImageData(${width}, ${height});
  const rgba = new Uint8Array(picture.width * picture.height * 4);
  // Each canvas pixel's picture pixel, a whole multiple of them across and down.
  const from = new Int32Array(${width} * ${height});
  for (let y = 0; y < ${height}; ++y)
    for (let x = 0; x < ${width}; ++x)
      from[y * ${width} + x] = Math.floor(y * picture.height / ${height}) * picture.width +
                               Math.floor(x * picture.width / ${width});
  const out = new Uint32Array(image.data.buffer), source = new Uint32Array(rgba.buffer);
  every40ms(() => {
    colours(rgba);
    for (let i = 0; i < from.length; ++i) out[i] = source[from[i]];
    context.putImageData(image, 0, 0);
  });`, `image-rendering: ${rendering};`);

const bitmapRenderer = page(`
  const context = canvas.getContext('bitmaprenderer');
  const images = [0xFF282828, 0xFF505050].map(grey => {
    const image = new ImageData(box.width, box.height);
    new Uint32Array(image.data.buffer).fill(grey);  // opaque, as the game's
    return image;
  });
  every40ms(() => createImageBitmap(images[frame & 1])
                      .then(bitmap => context.transferFromImageBitmap(bitmap)));`);

// The start of the pages that draw with WebGL 2: the canvas's context, and a program of two
// shaders made and put in use.
const webgl = `
  const gl = canvas.getContext('webgl2', {alpha: false, antialias: false, depth: false});
  function programOf(vertexShader, fragmentShader) {
    const compiled = (type, source) => {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS))
        throw new Error(gl.getShaderInfoLog(shader));
      return shader;
    };
    const program = gl.createProgram();
    gl.attachShader(program, compiled(gl.VERTEX_SHADER, vertexShader));
    gl.attachShader(program, compiled(gl.FRAGMENT_SHADER, fragmentShader));
    gl.linkProgram(program);
    gl.useProgram(program);
    return program;
  }
`;

// WebGL 2: the picture (`kind`: its indices or their colours) uploaded as a texture each frame,
// and the crisp rule in the fragment shader, in integers as the game's scaler does it: each
// output pixel blends the two stretched rows, each of which blends two picture pixels, by the
// taps' weights, truncating. `window.check()` compares the canvas with the same rule worked out
// in JavaScript.
const webglCrisp = kind => page(`${webgl}
  const vertexShader =
      '#version 300 es\\nin vec2 corner; void main() { gl_Position = vec4(corner, 0, 1); }';
  const fragmentShader = \`#version 300 es
    precision highp float;
    precision highp int;
    uniform highp usampler2D picture, palette, columns, rows;
    uniform ivec4 place;  // x, y from the top, width, height
    uniform int canvasHeight;
    out vec4 colour;
    uvec3 pixel(uint x, uint y) {
      ${kind === 'indices'
          ? 'return texelFetch(palette, ivec2(texelFetch(picture, ivec2(x, y), 0).r, 0), 0).rgb;'
          : 'return texelFetch(picture, ivec2(x, y), 0).rgb;'}
    }
    uvec3 blend(uvec3 a, uvec3 b, uint weight) { return (a * (256u - weight) + b * weight) >> 8; }
    void main() {
      ivec2 at = ivec2(int(gl_FragCoord.x) - place.x,
                       canvasHeight - 1 - int(gl_FragCoord.y) - place.y);
      if (any(lessThan(at, ivec2(0))) || any(greaterThanEqual(at, place.zw))) {
        colour = vec4(0, 0, 0, 1);
        return;
      }
      uvec4 column = texelFetch(columns, ivec2(at.x, 0), 0);
      uvec4 row = texelFetch(rows, ivec2(at.y, 0), 0);
      uvec3 upper = blend(pixel(column.x, row.x), pixel(column.y, row.x), column.z);
      uvec3 lower = blend(pixel(column.x, row.y), pixel(column.y, row.y), column.z);
      colour = vec4(vec3(blend(upper, lower, row.z)) / 255.0, 1);
    }\`;
  const program = programOf(vertexShader, fragmentShader);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  const texture = (unit, name, format, type, width, data) => {
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    const height = data.length / width / (format === gl.R8UI ? 1 : 4);
    const given = {[gl.R8UI]: gl.RED_INTEGER}[format] || gl.RGBA_INTEGER;
    gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, given, type, data);
    gl.uniform1i(gl.getUniformLocation(program, name), unit);
  };
  texture(1, 'palette', gl.RGBA8UI, gl.UNSIGNED_BYTE, 256, palette);
  texture(2, 'columns', gl.RGBA16UI, gl.UNSIGNED_SHORT, place.width, columns);
  texture(3, 'rows', gl.RGBA16UI, gl.UNSIGNED_SHORT, place.height, rows);
  const rgba = new Uint8Array(indices.length * 4);
  ${kind === 'indices'
      ? `texture(0, 'picture', gl.R8UI, gl.UNSIGNED_BYTE, picture.width, indices);
         const upload = () => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, picture.width,
             picture.height, gl.RED_INTEGER, gl.UNSIGNED_BYTE, indices);`
      : `texture(0, 'picture', gl.RGBA8UI, gl.UNSIGNED_BYTE, picture.width, rgba);
         const upload = () => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, picture.width,
             picture.height, gl.RGBA_INTEGER, gl.UNSIGNED_BYTE, colours(rgba));`}
  gl.activeTexture(gl.TEXTURE0);
  gl.uniform4i(gl.getUniformLocation(program, 'place'),
               place.x, place.y, place.width, place.height);
  gl.uniform1i(gl.getUniformLocation(program, 'canvasHeight'), box.height);
  gl.viewport(0, 0, box.width, box.height);
  const draw = () => {
    upload();
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  };
  every40ms(draw);

  // The number of the canvas's pixels unlike the crisp rule's (black in the bars).
  window.check = () => {
    draw();
    const seen = new Uint8Array(box.width * box.height * 4);
    gl.readPixels(0, 0, box.width, box.height, gl.RGBA, gl.UNSIGNED_BYTE, seen);
    const source = colours();
    const blend = (a, b, weight) => (a * (256 - weight) + b * weight) >> 8;
    let unlike = 0;
    for (let y = 0; y < box.height; ++y) {
      const row = (box.height - 1 - y) * box.width * 4;  // read from the bottom up
      for (let x = 0; x < box.width; ++x) {
        const inside = x >= place.x && x < place.x + place.width &&
                       y >= place.y && y < place.y + place.height;
        for (let c = 0; c < 3; ++c) {
          let expected = 0;
          if (inside) {
            const column = (x - place.x) * 4, tap = (y - place.y) * 4;
            const at = (px, py) => source[(py * picture.width + px) * 4 + c];
            const stretched = py => blend(at(columns[column], py), at(columns[column + 1], py),
                                          columns[column + 2]);
            expected = blend(stretched(rows[tap]), stretched(rows[tap + 1]), rows[tap + 2]);
          }
          if (seen[row + x * 4 + c] !== expected) {
            ++unlike;
            break;
          }
        }
      }
    }
    return unlike;
  };`);

// The least a WebGL canvas costs: the picture as a texture on a plain quad, no crisp rule.
const webglPlain = page(`${webgl}
  const vertexShader = \`#version 300 es
    in vec2 corner;
    out vec2 along;
    void main() {
      along = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);
      gl_Position = vec4(corner * vec2(\${place.width / box.width}, 1), 0, 1);
    }\`;
  const fragmentShader = \`#version 300 es
    precision mediump float;
    uniform sampler2D picture;
    in vec2 along;
    out vec4 colour;
    void main() { colour = texture(picture, along); }\`;
  const program = programOf(vertexShader, fragmentShader);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  const rgba = colours();
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, picture.width, picture.height, 0, gl.RGBA,
                gl.UNSIGNED_BYTE, rgba);
  every40ms(() => {
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, picture.width, picture.height, gl.RGBA,
                     gl.UNSIGNED_BYTE, colours(rgba));
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  });`);

// By name: the page, and whether it shows the crisp rule's pixels (which `check()` then counts).
export const picturePages = {
  'nothing shown, the frames only': {html: page('every40ms(() => {});')},
  'putImageData on a desynchronized 2D canvas (the page\'s way)':
      {html: putImageData('{alpha: false, desynchronized: true}')},
  'the same, willReadFrequently': {
    html: putImageData('{alpha: false, desynchronized: true, willReadFrequently: true}'),
  },
  'the same, not desynchronized': {html: putImageData('{alpha: false}')},
  'a 320 x 200 canvas enlarged by the browser, pixelated (other pixels)':
      {html: enlargedByTheBrowser(320, 200, 'pixelated')},
  'a 640 x 400 canvas enlarged by the browser, smooth (other pixels)':
      {html: enlargedByTheBrowser(640, 400, 'auto')},
  'transferFromImageBitmap on a bitmaprenderer canvas': {html: bitmapRenderer},
  'WebGL 2, 64 KB of indices a frame, the crisp rule in the shader':
      {html: webglCrisp('indices'), crisp: true},
  'WebGL 2, 256 KB of colours a frame, the crisp rule in the shader':
      {html: webglCrisp('colours'), crisp: true},
  'WebGL 2, a plain textured quad (other pixels; the least WebGL costs)': {html: webglPlain},
};
