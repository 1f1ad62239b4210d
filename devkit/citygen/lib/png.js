'use strict';
// A tiny RGBA canvas that paints shapes given as signed distance functions (negative
// inside), with supersampled edges, and writes itself as a PNG file.

const zlib = require('zlib');

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

function parseColour(hex) {
  const m = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i.exec(hex);
  if (!m) throw new Error(`bad colour ${hex}`);
  const v = parseInt(m[1], 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255, m[2] ? parseInt(m[2], 16) / 255 : 1];
}

class Canvas {
  // size: pixels; the shapes are given in a 0..100 square that is scaled to it.
  constructor(size, samples = 4) {
    this.size = size;
    this.samples = samples;
    this.pixels = new Float64Array(size * size * 4); // premultiplied RGBA, 0..1
  }

  // Paints a shape: fill inside, and a stroke of the given width centred on its edge.
  paint(sdf, { fill = null, stroke = null, width = 0 } = {}) {
    const f = fill && parseColour(fill);
    const s = stroke && parseColour(stroke);
    const n = this.samples;
    const scale = 100 / this.size;
    const half = width / 2;
    for (let py = 0; py < this.size; py++) {
      for (let px = 0; px < this.size; px++) {
        // Distances are exact or underestimated, so a pixel whose centre lies farther
        // from the shape than half its diagonal holds none of it.
        if (sdf((px + 0.5) * scale, (py + 0.5) * scale) - half > 0.71 * scale) continue;
        let r = 0, g = 0, b = 0, a = 0;
        for (let sy = 0; sy < n; sy++) {
          for (let sx = 0; sx < n; sx++) {
            const x = (px + (sx + 0.5) / n) * scale;
            const y = (py + (sy + 0.5) / n) * scale;
            const d = sdf(x, y);
            let c = null;
            if (s && Math.abs(d) <= half) c = s;
            else if (f && d < 0) c = f;
            if (c) { r += c[0] / 255 * c[3]; g += c[1] / 255 * c[3]; b += c[2] / 255 * c[3]; a += c[3]; }
          }
        }
        if (a === 0) continue;
        const k = 1 / (n * n);
        const i = (py * this.size + px) * 4;
        const sa = a * k;
        const p = this.pixels;
        p[i] = r * k + p[i] * (1 - sa);
        p[i + 1] = g * k + p[i + 1] * (1 - sa);
        p[i + 2] = b * k + p[i + 2] * (1 - sa);
        p[i + 3] = sa + p[i + 3] * (1 - sa);
      }
    }
  }

  toPNG() {
    const size = this.size;
    const raw = Buffer.alloc((size * 4 + 1) * size);
    for (let y = 0; y < size; y++) {
      raw[y * (size * 4 + 1)] = 0; // no filter
      for (let x = 0; x < size; x++) {
        const i = (y * size + x) * 4;
        const a = this.pixels[i + 3];
        const o = y * (size * 4 + 1) + 1 + x * 4;
        const un = (v) => (a > 0 ? Math.round(Math.min(1, v / a) * 255) : 0);
        raw[o] = un(this.pixels[i]);
        raw[o + 1] = un(this.pixels[i + 1]);
        raw[o + 2] = un(this.pixels[i + 2]);
        raw[o + 3] = Math.round(Math.min(1, a) * 255);
      }
    }
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(size, 0);
    ihdr.writeUInt32BE(size, 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    return Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk('IHDR', ihdr),
      chunk('IDAT', zlib.deflateSync(raw, { level: 9 })),
      chunk('IEND', Buffer.alloc(0)),
    ]);
  }
}

// Signed distance functions of basic shapes.
const shapes = {
  circle: (cx, cy, r) => (x, y) => Math.hypot(x - cx, y - cy) - r,
  // A segment with round ends and half-width r.
  capsule: (ax, ay, bx, by, r) => (x, y) => {
    const dx = bx - ax, dy = by - ay;
    const len2 = dx * dx + dy * dy;
    const t = len2 === 0 ? 0 : Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / len2));
    return Math.hypot(x - (ax + t * dx), y - (ay + t * dy)) - r;
  },
  // An arc of radius R around (cx, cy) from angle a0 to a1 (radians, counter-clockwise in
  // screen terms: y grows downwards), with half-width r.
  arc: (cx, cy, R, a0, a1, r) => (x, y) => {
    const ang = Math.atan2(y - cy, x - cx);
    const norm = (v) => { let w = v - a0; while (w < 0) w += 2 * Math.PI; while (w >= 2 * Math.PI) w -= 2 * Math.PI; return w; };
    if (norm(ang) <= norm(a1) || Math.abs(a1 - a0) >= 2 * Math.PI) return Math.abs(Math.hypot(x - cx, y - cy) - R) - r;
    const e0 = Math.hypot(x - (cx + R * Math.cos(a0)), y - (cy + R * Math.sin(a0)));
    const e1 = Math.hypot(x - (cx + R * Math.cos(a1)), y - (cy + R * Math.sin(a1)));
    return Math.min(e0, e1) - r;
  },
  polygon: (points) => (x, y) => {
    let d = Infinity;
    let inside = false;
    for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
      const [x0, y0] = points[j];
      const [x1, y1] = points[i];
      const dx = x1 - x0, dy = y1 - y0;
      const len2 = dx * dx + dy * dy;
      const t = Math.max(0, Math.min(1, ((x - x0) * dx + (y - y0) * dy) / len2));
      d = Math.min(d, Math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)));
      if ((y0 > y) !== (y1 > y) && x < x0 + ((y - y0) * dx) / dy) inside = !inside;
    }
    return inside ? -d : d;
  },
  union: (...fs) => (x, y) => Math.min(...fs.map((f) => f(x, y))),
  subtract: (a, b) => (x, y) => Math.max(a(x, y), -b(x, y)),
};

module.exports = { Canvas, shapes };
