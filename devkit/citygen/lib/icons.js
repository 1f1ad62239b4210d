'use strict';
// Weather condition icons drawn from simple shapes: sun, moon, clouds, rain, snow, ice,
// hail, lightning, fog, haze, dust, smoke, wind, funnel, storm spiral, thermometer.
// An icon is a list of motifs painted in order, e.g. [['sun', {x: 36, y: 36, r: 13}], ['cloud', {}]].

const { Canvas, shapes } = require('./png');

const SIZE = 128;

const C = {
  sunFill: '#ffc107', sunEdge: '#f57c00',
  moonFill: '#ffe082', moonEdge: '#f9a825',
  cloudFill: '#f5f7f8', cloudEdge: '#78909c',
  darkFill: '#b0bec5', darkEdge: '#455a64',
  rain: '#1976d2', ice: '#00acc1', snow: '#4fc3f7',
  pelletFill: '#e1f5fe', pelletEdge: '#0288d1',
  hailFill: '#ffffff', hailEdge: '#546e7a',
  boltFill: '#ffd54f', boltEdge: '#e65100',
  fog: '#90a4ae', haze: '#a1887f', dust: '#c8a165', smoke: '#78909c', wind: '#607d8b',
  hot: '#e53935', cold: '#1e88e5', glass: '#ffffff', glassEdge: '#607d8b',
  none: '#9e9e9e',
};

// Thin motifs get a pale rim so that they also read on dark or saturated backgrounds.
function withHalo(cv, sdf, style, rim = 1.1) {
  cv.paint((x, y) => sdf(x, y) - rim, { fill: '#ffffff99' });
  cv.paint(sdf, style);
}

const motifs = {
  sun(cv, { x = 50, y = 50, r = 17 } = {}) {
    const rays = [];
    for (let k = 0; k < 8; k++) {
      const a = (k * Math.PI) / 4;
      rays.push(shapes.capsule(x + Math.cos(a) * r * 1.45, y + Math.sin(a) * r * 1.45,
        x + Math.cos(a) * r * 1.95, y + Math.sin(a) * r * 1.95, r * 0.12));
    }
    cv.paint(shapes.union(...rays), { fill: C.sunEdge });
    cv.paint(shapes.circle(x, y, r), { fill: C.sunFill, stroke: C.sunEdge, width: 2.2 });
  },

  moon(cv, { x = 50, y = 50, r = 22, stars = false } = {}) {
    const crescent = shapes.subtract(shapes.circle(x, y, r), shapes.circle(x + r * 0.5, y - r * 0.38, r * 0.86));
    cv.paint(crescent, { fill: C.moonFill, stroke: C.moonEdge, width: 2.2 });
    if (stars) {
      // In the bite of the crescent.
      for (const [sx, sy, sr] of [[x + r * 0.5, y - r * 0.4, 4.2], [x + r * 0.9, y + r * 0.15, 3]]) {
        cv.paint(shapes.union(shapes.capsule(sx - sr, sy, sx + sr, sy, 0.9), shapes.capsule(sx, sy - sr, sx, sy + sr, 0.9)),
          { fill: C.moonEdge });
      }
    }
  },

  // A cloud whose base line is at y, spanning about w around x.
  cloud(cv, { x = 52, y = 66, w = 60, dark = false } = {}) {
    const k = w / 60;
    const body = shapes.union(
      shapes.circle(x - 14 * k, y - 10 * k, 12 * k),
      shapes.circle(x + 2 * k, y - 17 * k, 16 * k),
      shapes.circle(x + 17 * k, y - 8 * k, 11 * k),
      shapes.capsule(x - 20 * k, y - 4 * k, x + 22 * k, y - 4 * k, 6 * k),
    );
    cv.paint(body, dark ? { fill: C.darkFill, stroke: C.darkEdge, width: 2.4 }
      : { fill: C.cloudFill, stroke: C.cloudEdge, width: 2.4 });
  },

  rain(cv, { xs = [36, 50, 64], y = 72, len = 11, r = 2.3, colour = C.rain } = {}) {
    withHalo(cv, shapes.union(...xs.map((x, i) => {
      const yy = y + (i % 2) * 5;
      return shapes.capsule(x, yy, x - len * 0.3, yy + len, r);
    })), { fill: colour });
  },

  snow(cv, { xs = [36, 52, 68], y = 80, r = 5.5 } = {}) {
    const flakes = [];
    xs.forEach((x, i) => {
      const yy = y + (i % 2) * 7;
      for (let k = 0; k < 3; k++) {
        const a = (k * Math.PI) / 3 + Math.PI / 2;
        flakes.push(shapes.capsule(x - Math.cos(a) * r, yy - Math.sin(a) * r, x + Math.cos(a) * r, yy + Math.sin(a) * r, 1.3));
      }
    });
    withHalo(cv, shapes.union(...flakes), { fill: C.snow });
  },

  pellets(cv, { xs = [38, 52, 66], y = 80, r = 2.8 } = {}) {
    cv.paint(shapes.union(...xs.map((x, i) => shapes.circle(x, y + (i % 2) * 6, r))),
      { fill: C.pelletFill, stroke: C.pelletEdge, width: 1.6 });
  },

  hail(cv, { xs = [36, 52, 68], y = 80, r = 4.2 } = {}) {
    cv.paint(shapes.union(...xs.map((x, i) => shapes.circle(x, y + (i % 2) * 7, r))),
      { fill: C.hailFill, stroke: C.hailEdge, width: 1.8 });
  },

  bolt(cv, { x = 50, y = 62, s = 1 } = {}) {
    const p = [[8, 0], [-4, 16], [3, 16], [-5, 32], [14, 11], [6, 11], [13, 0]]
      .map(([dx, dy]) => [x + (dx - 4) * s, y + dy * s]);
    cv.paint(shapes.polygon(p), { fill: C.boltFill, stroke: C.boltEdge, width: 1.8 });
  },

  lines(cv, { ys = [62, 72, 82], x0 = 22, x1 = 78, colour = C.fog, r = 2.6, stagger = 6 } = {}) {
    withHalo(cv, shapes.union(...ys.map((y, i) => {
      const off = (i % 2) * stagger;
      return shapes.capsule(x0 + off, y, x1 - stagger + off, y, r);
    })), { fill: colour });
  },

  dots(cv, { points = [[30, 40], [70, 36], [58, 52], [36, 58], [76, 60], [46, 30]], r = 2.6, colour = C.dust } = {}) {
    withHalo(cv, shapes.union(...points.map(([x, y]) => shapes.circle(x, y, r))), { fill: colour });
  },

  smoke(cv) {
    cv.paint(shapes.union(shapes.circle(34, 62, 10), shapes.circle(48, 48, 13), shapes.circle(66, 34, 15)),
      { fill: '#cfd8dc', stroke: C.smoke, width: 2.2 });
  },

  // Gusts: straight lines that end in a curl.
  wind(cv, { y = 38, x0 = 16, colour = C.wind } = {}) {
    const r = 2.6;
    withHalo(cv, shapes.union(
      shapes.capsule(x0, y, x0 + 50, y, r),
      shapes.arc(x0 + 50, y - 8, 8, Math.PI / 2, Math.PI * 2 + 0.3, r),
      shapes.capsule(x0 + 8, y + 14, x0 + 64, y + 14, r),
      shapes.arc(x0 + 64, y + 22, 8, Math.PI + 1.2, Math.PI * 2.5, r),
      shapes.capsule(x0, y + 28, x0 + 40, y + 28, r),
    ), { fill: colour });
  },

  funnel(cv) {
    const rows = [[50, 24, 28], [53, 36, 22], [55, 48, 16], [53, 60, 11], [49, 71, 7], [46, 81, 4]];
    withHalo(cv, shapes.union(...rows.map(([x, y, w]) => shapes.capsule(x - w, y, x + w, y, 3.2))), { fill: C.smoke });
  },

  spiral(cv, { solid = true } = {}) {
    const r = 3.2;
    withHalo(cv, shapes.union(
      shapes.arc(50, 50, 22, Math.PI * 1.05, Math.PI * 1.75, r),
      shapes.arc(50, 50, 22, Math.PI * 0.05, Math.PI * 0.75, r),
      shapes.arc(50, 50, 10, 0, Math.PI * 2, r),
    ), { fill: C.darkEdge });
    if (solid) cv.paint(shapes.circle(50, 50, 7), { fill: C.darkEdge });
  },

  thermometer(cv, { x = 50, colour = C.hot } = {}) {
    cv.paint(shapes.union(shapes.capsule(x, 18, x, 62, 7), shapes.circle(x, 72, 12)),
      { fill: C.glass, stroke: C.glassEdge, width: 2.4 });
    cv.paint(shapes.union(shapes.capsule(x, 36, x, 66, 3.2), shapes.circle(x, 72, 8)), { fill: colour });
  },

  // No data: a grey ring with a bar.
  none(cv) {
    withHalo(cv, shapes.union(shapes.arc(50, 50, 30, 0, Math.PI * 2, 3), shapes.capsule(36, 50, 64, 50, 3.4)),
      { fill: C.none });
  },
};

function drawConditionIcon(list) {
  const cv = new Canvas(SIZE);
  for (const [name, opts] of list) {
    if (!motifs[name]) throw new Error(`unknown motif ${name}`);
    motifs[name](cv, opts || {});
  }
  return cv.toPNG();
}

module.exports = { drawConditionIcon, motifs, COLOURS: C };
