'use strict';
// Writes the bundle's city and weather data into resources/:
//   CityListDB.sqlite               table t_city_woeid (id, province, name, pinyin, woeid, zipcode,
//                                   vxcid: the notice-service id the city list files give the WOEID)
//   VXWeatherCityList.plist         the city list (notice-service id, country, province, name,
//                                   coordinates, pinyin)
//   VXWeatherCityZipcodeMap.plist   notice-service id -> WOEID and zip code
//   YWeatherConditionList.plist     weather condition code -> English text, Chinese text, image
//   <code><text>.png                the condition images
// Run by hand: npm ci && node generate.js [output folder]. See README.md.

const fs = require('fs');
const path = require('path');
const initSqlJs = require('sql.js');

const { buildCityList } = require('./lib/cities');
const { toXml, Real, Int } = require('./lib/plist');
const { CONDITIONS, imageNameFor } = require('./lib/conditions');
const { drawConditionIcon } = require('./lib/icons');

const OUT = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'resources'));

function check(condition, message) {
  if (!condition) throw new Error(message);
}

function checkRows(rows) {
  const ids = new Set();
  const woeids = new Set();
  const noticeIds = new Set();
  for (const r of rows) {
    check(Number.isInteger(r.id) && r.id > 0 && r.id < 2 ** 31, `bad id ${r.id}`);
    check(!ids.has(r.id), `duplicate id ${r.id}`);
    check(!woeids.has(r.woeid), `duplicate woeid ${r.woeid}`);
    check(!noticeIds.has(r.noticeId), `duplicate notice-service id ${r.noticeId}`);
    ids.add(r.id); woeids.add(r.woeid); noticeIds.add(r.noticeId);
    check(/^[a-z]+$/.test(r.pinyin), `bad pinyin "${r.pinyin}" for ${r.name}`);
    check(/^\d{6}$/.test(r.zipcode), `bad zip code ${r.zipcode} for ${r.name}`);
    check(r.province && r.name, `row ${r.id} without province or name`);
    check(r.lon > 73 && r.lon < 136 && r.lat > 3 && r.lat < 54, `coordinates of ${r.name} outside China`);
  }
}

async function writeDatabase(rows, file) {
  const SQL = await initSqlJs();
  const db = new SQL.Database();
  db.run(`CREATE TABLE t_city_woeid (
    id INTEGER PRIMARY KEY NOT NULL,
    province TEXT NOT NULL,
    name TEXT NOT NULL,
    pinyin TEXT NOT NULL,
    woeid TEXT NOT NULL,
    zipcode TEXT,
    vxcid TEXT
  )`);
  db.run('BEGIN');
  const insert = db.prepare(
    'INSERT INTO t_city_woeid (id, province, name, pinyin, woeid, zipcode, vxcid) VALUES (?, ?, ?, ?, ?, ?, ?)');
  for (const r of rows) insert.run([r.id, r.province, r.name, r.pinyin, r.woeid, r.zipcode, r.noticeId]);
  insert.free();
  db.run('COMMIT');
  db.run('VACUUM');
  fs.writeFileSync(file, Buffer.from(db.export()));
  db.close();
}

function cityListPlist(rows) {
  return rows.map((r) => ({
    id: r.noticeId,
    cnty: '中国',
    prov: r.province,
    name: r.name,
    lon: new Real(r.lon, 4),
    lat: new Real(r.lat, 4),
    pinyin: r.pinyin,
  }));
}

// The WOEID as an integer and the zip code as text: the list reader takes both forms, and
// text keeps the zip codes' leading zeros visible in the file.
function zipcodeMapPlist(rows) {
  return rows.map((r) => ({ id: r.noticeId, woeid: new Int(Number(r.woeid)), zipcode: r.zipcode }));
}

function conditionPlist() {
  const table = {};
  for (const c of CONDITIONS) table[String(c.code)] = [c.en, c.zh, imageNameFor(c)];
  return table;
}

async function main() {
  fs.mkdirSync(OUT, { recursive: true });

  const { rows, stats } = buildCityList();
  checkRows(rows);
  await writeDatabase(rows, path.join(OUT, 'CityListDB.sqlite'));
  fs.writeFileSync(path.join(OUT, 'VXWeatherCityList.plist'), toXml(cityListPlist(rows)));
  fs.writeFileSync(path.join(OUT, 'VXWeatherCityZipcodeMap.plist'), toXml(zipcodeMapPlist(rows)));

  fs.writeFileSync(path.join(OUT, 'YWeatherConditionList.plist'), toXml(conditionPlist()));
  for (const c of CONDITIONS) fs.writeFileSync(path.join(OUT, imageNameFor(c)), drawConditionIcon(c.icon));

  const sources = {};
  for (const r of rows) sources[r.coordSource] = (sources[r.coordSource] || 0) + 1;
  console.log(`${rows.length} cities and counties written to ${OUT}`);
  console.log('coordinates by source:', JSON.stringify(sources));
  if (stats.unusedFiles.length) console.log('outline files not used:', stats.unusedFiles.join(' '));
  console.log(`${CONDITIONS.length} weather conditions with their images`);
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
