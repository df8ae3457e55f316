// Reads a G-code program with npm's gcode-toolpath and prints its moves, one a line:
//   G0 x y z            rapid move to (x, y, z)
//   G1 x y z f          feed move at feed f
//   G2|G3 x y z cx cy cz f   arc (G2 clockwise) to (x, y, z) around (cx, cy, cz), in any plane
// Usage: node gcode-toolpath-moves.js <node_modules folder> <program file>
// The reader knows no G90.1: arc centres that a program gives as absolute are taken back from the
// relative centre it computed.
'use strict';
const path = require('path');
const Toolpath = require(path.join(process.argv[2], 'gcode-toolpath'));

const fromPlane = {
  // The reader turns ZX and YZ arcs into its XY frame; this undoes that.
  G17: (v) => [v.x, v.y, v.z],
  G18: (v) => [v.y, v.z, v.x],
  G19: (v) => [v.z, v.x, v.y],
};
let absoluteCentres = false;
let feed = 0;
const out = [];
const text = (values) => values.map((v) => String(v)).join(' ');

const toolpath = new Toolpath({
  addLine: (modal, start, end) => {
    if (modal.motion === 'G0') out.push('G0 ' + text([end.x, end.y, end.z]));
    else out.push('G1 ' + text([end.x, end.y, end.z, feed]));
  },
  addArcCurve: (modal, start, end, centre) => {
    const unplane = fromPlane[modal.plane];
    const c = absoluteCentres
      ? { x: centre.x - start.x, y: centre.y - start.y, z: end.z }
      : { x: centre.x, y: centre.y, z: end.z };
    out.push(modal.motion + ' ' + text([...unplane(end), ...unplane(c), feed]));
  },
});

// The feed rides on the motion words or stands alone.
for (const motion of ['G0', 'G1', 'G2', 'G3']) {
  const handler = toolpath.handlers[motion];
  toolpath.handlers[motion] = (params) => {
    if (params.F !== undefined) feed = Number(params.F);
    handler(params);
  };
}
toolpath.handlers.F = (value) => {
  feed = Number(value);
};
toolpath.handlers['G90.1'] = () => {
  absoluteCentres = true;
};
toolpath.handlers['G91.1'] = () => {
  absoluteCentres = false;
};

toolpath.loadFromFileSync(process.argv[3]);
process.stdout.write(out.join('\n') + (out.length ? '\n' : ''));
