// Cuts the Natural Earth land and country outlines of the npm package world-atlas
// down to the map's land file (resources/maps/land.json). Run once by hand when the
// data is refreshed:
//   mkdir /tmp/wa && cd /tmp/wa && npm pack world-atlas && tar xzf world-atlas-*.tgz
//   node tools/refdata/trim-land.mjs /tmp/wa/package 50m resources/maps/land.json
// The file holds decimal degrees rounded to RES: "land" is a list of closed rings
// (outer rings and holes, drawn with the odd-even rule), "borders" a list of lines
// between two countries. Each ring or line is a flat list lon, lat, lon, lat, ...
import fs from 'node:fs';
import path from 'node:path';

const [pkgDir, scale, out] = process.argv.slice(2);
if (!pkgDir || !scale || !out) {
  console.error('usage: node trim-land.mjs WORLD_ATLAS_DIR 110m|50m OUTPUT');
  process.exit(2);
}
const RES = 0.02;
const read = (f) => JSON.parse(fs.readFileSync(path.join(pkgDir, f), 'utf8'));

function decodeArcs(topo) {
  const [sx, sy] = topo.transform.scale;
  const [tx, ty] = topo.transform.translate;
  return topo.arcs.map((arc) => {
    let x = 0, y = 0;
    return arc.map(([dx, dy]) => { x += dx; y += dy; return [x * sx + tx, y * sy + ty]; });
  });
}

const round = (v) => Math.round(v / RES) * RES;

// Rounded flat list without repeated points. A shape that crosses the date line
// jumps by about 360 degrees there; its longitudes are made continuous instead
// (running past +-180), since the map draws the world repeated side by side.
function flat(points) {
  const res = [];
  let px = NaN, py = NaN, shift = 0, last = NaN;
  for (const [x0, y] of points) {
    if (!Number.isNaN(last)) {
      if (x0 - last > 180) shift -= 360;
      else if (last - x0 > 180) shift += 360;
    }
    last = x0;
    const x = x0 + shift;
    const rx = +round(x).toFixed(2), ry = +round(y).toFixed(2);
    if (rx === px && ry === py) continue;
    res.push(rx, ry);
    px = rx; py = ry;
  }
  // Whole turns that put the middle of the shape between -180 and 180.
  let lo = Infinity, hi = -Infinity;
  for (let i = 0; i < res.length; i += 2) { lo = Math.min(lo, res[i]); hi = Math.max(hi, res[i]); }
  const turn = Math.round((lo + hi) / 2 / 360) * 360;
  if (turn !== 0) for (let i = 0; i < res.length; i += 2) res[i] = +(res[i] - turn).toFixed(2);
  return res;
}

function ringPoints(arcs, ring) {
  const pts = [];
  for (const i of ring) {
    const a = i >= 0 ? arcs[i] : arcs[~i].slice().reverse();
    pts.push(...(pts.length ? a.slice(1) : a));
  }
  return pts;
}

function polygonsOf(geom) {
  if (geom.type === 'Polygon') return [geom.arcs];
  if (geom.type === 'MultiPolygon') return geom.arcs;
  return [];
}

const landTopo = read(`land-${scale}.json`);
const landArcs = decodeArcs(landTopo);
const land = [];
for (const g of landTopo.objects.land.geometries ?? [landTopo.objects.land])
  for (const poly of polygonsOf(g))
    for (const ring of poly) {
      const r = flat(ringPoints(landArcs, ring));
      if (r.length >= 6) land.push(r);
    }

const countryTopo = read(`countries-${scale}.json`);
const countryArcs = decodeArcs(countryTopo);
const users = new Map();
countryTopo.objects.countries.geometries.forEach((g, gi) => {
  for (const poly of polygonsOf(g))
    for (const ring of poly)
      for (const i of ring) {
        const a = i >= 0 ? i : ~i;
        if (!users.has(a)) users.set(a, new Set());
        users.get(a).add(gi);
      }
});
const borders = [];
for (const [a, set] of [...users.entries()].sort((x, y) => x[0] - y[0]))
  if (set.size > 1) {
    const l = flat(countryArcs[a]);
    if (l.length >= 4) borders.push(l);
  }

const pkg = read('package.json');
const count = (list) => list.reduce((n, r) => n + r.length / 2, 0);
const lines = (list) => list.map((r) => '  ' + JSON.stringify(r)).join(',\n');
fs.writeFileSync(out,
  `{"source": "Natural Earth ${scale} land and countries (public domain), from world-atlas ${pkg.version}",\n` +
  `"land": [\n${lines(land)}\n],\n"borders": [\n${lines(borders)}\n]}\n`);
console.log(`${out}: ${land.length} land rings (${count(land)} points), ${borders.length} borders (${count(borders)} points)`);
