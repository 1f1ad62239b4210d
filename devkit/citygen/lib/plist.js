'use strict';
// A small XML property-list writer: strings, integers, reals, booleans, arrays and
// dictionaries (keys in insertion order). Output is stable byte for byte. No document type
// declaration is written, so a reader never has a reason to look anything up.

class Real {
  constructor(value, digits) { this.value = value; this.digits = digits; }
}
class Int {
  constructor(value) { this.value = value; }
}

function escape(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function write(value, indent, out) {
  const pad = '\t'.repeat(indent);
  if (value instanceof Real) {
    out.push(`${pad}<real>${value.value.toFixed(value.digits)}</real>`);
  } else if (value instanceof Int) {
    out.push(`${pad}<integer>${Math.trunc(value.value)}</integer>`);
  } else if (typeof value === 'boolean') {
    out.push(`${pad}<${value}/>`);
  } else if (typeof value === 'number') {
    out.push(Number.isInteger(value) ? `${pad}<integer>${value}</integer>` : `${pad}<real>${value}</real>`);
  } else if (typeof value === 'string') {
    out.push(`${pad}<string>${escape(value)}</string>`);
  } else if (Array.isArray(value)) {
    if (value.length === 0) { out.push(`${pad}<array/>`); return; }
    out.push(`${pad}<array>`);
    for (const v of value) write(v, indent + 1, out);
    out.push(`${pad}</array>`);
  } else if (value && typeof value === 'object') {
    const keys = Object.keys(value);
    if (keys.length === 0) { out.push(`${pad}<dict/>`); return; }
    out.push(`${pad}<dict>`);
    for (const k of keys) {
      out.push(`${pad}\t<key>${escape(k)}</key>`);
      write(value[k], indent + 1, out);
    }
    out.push(`${pad}</dict>`);
  } else {
    throw new Error(`cannot write ${value} to a property list`);
  }
}

function toXml(root) {
  const out = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<plist version="1.0">',
  ];
  write(root, 0, out);
  out.push('</plist>', '');
  return out.join('\n');
}

module.exports = { toXml, Real, Int };
