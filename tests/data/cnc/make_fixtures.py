#!/usr/bin/env python3
"""Writes the drawing files with machining operations that the cnc tests read, one per file
version, and beside each a text that names its bytes field by field.

Run from anywhere: python3 make_fixtures.py. The QV-3.6 file is also what our own writer makes
of the same operations (the tests check that), so it is a fixture of the current format."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Bytes:
    def __init__(self):
        self.data = bytearray()
        self.lines = []

    def _put(self, fmt, value, name):
        raw = struct.pack('<' + fmt, value)
        self.lines.append(f"{len(self.data):6d} {len(raw):3d}  {name} = {value!r}")
        self.data += raw

    def section(self, title):
        self.lines.append(f"       ---  {title}")

    def i32(self, name, v): self._put('i', v, name)
    def u16(self, name, v): self._put('H', v, name)
    def i16(self, name, v): self._put('h', v, name)
    def byte(self, name, v): self._put('B', v, name)
    def dbl(self, name, v): self._put('d', v, name)
    def sgl(self, name, v): self._put('f', v, name)

    def chars(self, name, s):
        raw = s.encode('cp1252')
        self.lines.append(f"{len(self.data):6d} {len(raw):3d}  {name} = {s!r}")
        self.data += raw

    def zeros(self, name, n):
        self.lines.append(f"{len(self.data):6d} {n:3d}  {name} (zero)")
        self.data += bytes(n)

    def raw(self, name, raw):
        self.lines.append(f"{len(self.data):6d} {len(raw):3d}  {name} = {raw.hex(' ')}")
        self.data += raw

    def string(self, name, s):
        raw = s.encode('cp1252')
        self.i32(name + ' byte count', len(raw))
        if raw:
            self.chars(name, s)


def at_least(tag, than):
    return tag >= than


# ---- the drawing around the block: no layer changed, no block, no object ----

def drawing_start(b, tag):
    b.section('drawing')
    b.chars('version tag', tag)
    b.i16('layers: section start', 1)
    b.i16('layers: section end', 256)
    b.byte('marker: blocks', 2)
    b.i32('block count', 0)
    b.byte('marker: objects', 3)
    b.i32('object count', 0)
    b.byte('marker: operations', 4)


# ---- records ----

def mill_tool(b, number, name, diameter, tool_type=0):
    b.section('mill tool record, drawing form')
    b.i32('tool number', number)
    b.i32('speed', 12000)
    b.i32('spindle (1 clockwise)', 1)
    b.dbl('feed', 800.0)
    b.dbl('plunge rate', 200.0)
    b.byte('coolant', 1)
    b.string('name', name)
    b.i32('tool type', tool_type)
    b.dbl('diameter', diameter)
    b.dbl('corner radius', 0.0)
    b.dbl('angle', 0.0)
    b.dbl('flat diameter', 0.0)
    b.sgl('pass Z', 1.5)
    b.sgl('length', 20.0)
    b.zeros('reserved', 80)


def lathe_tool(b):
    b.section('lathe tool record')
    b.i32('tool number', 2)
    b.i32('speed', 900)
    b.i32('spindle mode', 1)
    b.dbl('feed', 0.25)
    b.i32('flags (bit 1: side)', 2)
    b.byte('coolant', 0)
    b.string('name', 'VNMG 0.4')
    b.i32('insert shape', 0)
    b.dbl('nose radius', 0.4)
    b.sgl('W1', 10.0)
    b.sgl('W2', 8.0)
    b.sgl('A1', 5.0)
    b.sgl('A2', 30.0)
    b.zeros('reserved', 80)


def laser_record(b):
    b.section('laser record')
    b.dbl('feed', 1500.0)
    b.sgl('dwell 1', 0.5)
    b.sgl('dwell 2', 0.25)
    b.string('name', 'CO2 cut')
    b.dbl('spot diameter', 0.2)
    b.i32('power', 80)
    b.i32('minimum power', 10)
    b.dbl('second feed', 600.0)
    b.i32('gas (1 on)', 1)
    b.sgl('gas value', 2.5)
    b.sgl('gas delay', 0.75)
    b.zeros('reserved', 52)


def tabs(b, tag, count):
    b.section('holding tabs')
    b.i32('tab count', count)
    if count <= 0:
        return
    b.dbl('tab width', 4.0)
    if at_least(tag, 'QV-002'):
        b.dbl('tab thickness', 1.5)
        b.byte('full tabs', 1)
        b.byte('second tab flag', 0)
    for i in range(count):
        b.dbl(f'tab {i} pick X', 10.0)
        b.dbl(f'tab {i} pick Y', 1.0)
        b.dbl(f'tab {i} chain X', 10.0)
        b.dbl(f'tab {i} chain Y', 0.0)
        b.dbl(f'tab {i} distance', 1.0)
        b.i32(f'tab {i} chain ID', 7)
        b.i32(f'tab {i} segment', 0)


def params(b, tag, op_type, tool, flags, z_rapid=5.0, top=0.0, depth=-3.0, step=1.0, tab_count=0,
           repetition=None, cut_rules=0, pocket_entry=0, home=(0.0, 0.0), lathe_moves=None):
    tool(b)
    b.section('parameters')
    b.i32('CompSide', -1)
    b.dbl('CompOffset', 0.1)
    b.byte('LayerPriority', 0)
    if at_least(tag, 'QV-001'):
        b.i32('EntryKind', 1)
        b.dbl('EntryValue', 2.0)
        b.i32('ExitKind', 0)
        b.dbl('ExitValue', 0.0)
        b.byte('InOutMid', 0)
        b.byte('MakeTab', 1 if tab_count else 0)
        if tag <= 'QV-002':
            b.raw('legacy bytes (read and dropped)', bytes([1, 0]) + struct.pack('<d', 9.5))
        tabs(b, tag, tab_count)
    b.dbl('ZRapid', z_rapid)
    b.dbl('TopStock', top)
    b.dbl('ZDepthTot', depth)
    b.dbl('IncPassZ', step)
    b.dbl('StockXY', 0.2)
    b.i32('NRoughCuts', 1)
    b.dbl('RoughSize', 0.5)
    b.i32('NFinishCuts', 1)
    b.dbl('FinishSize', 0.1)
    b.i32('NumPasses', 3)
    b.dbl('PassDepth', 1.0)
    b.i32('LastPass', 0)
    b.dbl('LastPassDepth', 0.0)
    b.byte('DepthCutOrder', 0)
    b.byte('CutMethod', 0)
    b.dbl('StepOver', 40.0)
    b.byte('SpiralInOut', 0)
    b.dbl('ZigZagAngle', 45.0)
    b.i32('PocType', 1)
    b.i32('DrillCycle', 0)
    b.byte('MaskArcs', 0)
    b.zeros('hole filter reserved', 7)
    b.dbl('MaskDia', 0.0)
    b.dbl('MaskTol', 0.0)
    b.u16('CutRules', cut_rules)
    b.i32('PocketEntry', pocket_entry)
    b.u16('flag word', flags)
    b.dbl('MarginX', 0.0)
    b.dbl('MarginY', 0.0)
    b.dbl('ZBottom', 0.0)
    b.dbl('Resolution', 0.0)
    b.sgl('LatheHomeX', home[0])
    b.sgl('LatheHomeZ', home[1])
    b.sgl('ZRetract', 2.0)
    if lathe_moves:
        b.sgl('reserved: lathe entry X', lathe_moves[0])
        b.sgl('reserved: lathe entry Y', lathe_moves[1])
        b.sgl('reserved: lathe exit X', lathe_moves[2])
        b.sgl('reserved: lathe exit Y', lathe_moves[3])
        b.byte('reserved: lathe moves stored', 1)
        b.zeros('reserved', 11)
    else:
        b.zeros('reserved', 28)
    if tag > 'QV-003':
        b.section('repetition')
        if repetition:
            b.byte('repetition on', 1)
            b.i32('CountX', repetition[0])
            b.i32('CountY', repetition[1])
            b.dbl('DeltaX', repetition[2])
            b.dbl('DeltaY', repetition[3])
        else:
            b.byte('repetition on', 0)


def vertex2d(b, name, kind, x, y, cx=0.0, cy=0.0):
    b.i32(name + ' kind', kind)
    b.dbl(name + ' X', x)
    b.dbl(name + ' Y', y)
    b.dbl(name + ' centre X', cx)
    b.dbl(name + ' centre Y', cy)
    b.i32(name + ' tag', 0)
    b.i32(name + ' ID', -1)


def chains(b, tag, chain_list):
    b.section('chains')
    b.i32('chain count minus one', len(chain_list) - 1)
    for n, (points, reversed_word, chain_id) in enumerate(chain_list):
        b.i32(f'chain {n} vertex count minus one', len(points) - 1)
        b.byte(f'chain {n} closed', 0)
        if at_least(tag, 'QV-001'):
            b.u16(f'chain {n} reversed word', reversed_word)
            b.i32(f'chain {n} ID', chain_id)
        for i, (x, y) in enumerate(points):
            vertex2d(b, f'chain {n} vertex {i}', 0, x, y)


def toolpath3d(b, tag, curves):
    b.section('toolpath')
    b.i32('curve count minus one', len(curves) - 1)
    for n, (points, code, comp) in enumerate(curves):
        b.i32(f'curve {n} vertex count minus one', len(points) - 1)
        b.byte(f'curve {n} closed', 0)
        if at_least(tag, 'QV-001'):
            b.u16(f'curve {n} compensation word', comp)
            b.i32(f'curve {n} ID', n + 1)
        for i, (x, y, z) in enumerate(points):
            p = f'curve {n} vertex {i}'
            b.i32(p + ' kind', 0)
            b.dbl(p + ' X', x)
            b.dbl(p + ' Y', y)
            b.dbl(p + ' Z', z)
            b.dbl(p + ' centre X', 0.0)
            b.dbl(p + ' centre Y', 0.0)
            b.dbl(p + ' centre Z', 0.0)
            b.i32(p + ' tag', 0)
        b.i32(f'curve {n} code', code)


def toolpath2d(b, tag, curves):
    b.section('legacy 2D toolpath (read and dropped)')
    b.i32('curve count minus one', len(curves) - 1)
    for n, points in enumerate(curves):
        b.i32(f'curve {n} vertex count minus one', len(points) - 1)
        b.byte(f'curve {n} closed', 0)
        if at_least(tag, 'QV-001'):
            b.u16(f'curve {n} reversed word', 0)
            b.i32(f'curve {n} ID', n + 1)
        for i, (x, y) in enumerate(points):
            vertex2d(b, f'curve {n} vertex {i}', 0, x, y)
        b.dbl(f'curve {n} legacy value', 1.0)
        b.i32(f'curve {n} legacy code', 0)


LINE = [(0.0, 0.0), (20.0, 0.0)]
PATH = [(0.0, 0.0, -1.0), (20.0, 0.0, -1.0), (20.0, 10.0, -1.0)]


def operation(b, tag, n, op_type, tool, flags, description, toolpath, chain_list, **kw):
    b.section(f'operation {n}')
    if tag > 'QV-003':
        b.i32('type', op_type)
    params(b, tag, op_type, tool, flags, **kw)
    chains(b, tag, chain_list)
    if tag <= 'QV-002':
        toolpath2d(b, tag, toolpath)
    else:
        toolpath3d(b, tag, toolpath)
    if tag < 'QV-004':
        b.i32('type', op_type)
    if tag >= 'QV-002':
        b.string('description', description)


def qv36(b):
    tag = 'QV-3.6'
    b.i32('operation count minus one', 2)
    operation(b, tag, 0, 1, lambda w: mill_tool(w, 3, 'Flat 6', 6.0), 0x0102, 'outer',
              [(PATH, 0, 41), ([(5.0, 5.0, -2.0)], 0, 0)], [(LINE, 1, 7)], tab_count=1)
    operation(b, tag, 1, 7, lathe_tool, 0x0010 | 0x0080, '', [([(30.0, 0.0, 0.0), (30.0, -40.0, 0.0)], 0, 0)],
              [(LINE, 0, 8)], home=(50.0, 20.0), lathe_moves=(-2.0, 0.0, 1.5, 1.5))
    operation(b, tag, 2, 9, laser_record, 0, 'cut Ä', [(PATH, 0, 0)], [(LINE, 0, 9), (LINE, 0, 10)],
              repetition=(3, 2, 10.0, 5.0))


def qv004(b):
    tag = 'QV-004'
    b.i32('operation count minus one', 0)
    operation(b, tag, 0, 2, lambda w: mill_tool(w, 5, 'Pocket 4', 4.0), 0x0100, 'pocket',
              [(PATH, 0, 0)], [(LINE, 1, 3)], tab_count=0, repetition=(2, 1, 25.0, 0.0))


def qv003(b):
    tag = 'QV-003'
    b.i32('operation count minus one', 1)
    operation(b, tag, 0, 3, lambda w: mill_tool(w, 1, 'Drill 3', 3.0), 0, 'holes',
              [([(5.0, 5.0, -3.0)], 81, 0), ([(15.0, 5.0, -3.0)], 81, 0)], [(LINE, 0, 1)])
    # A laser type in an old file keeps the mill record it was read with.
    operation(b, tag, 1, 9, lambda w: mill_tool(w, 0, 'Laser', 0.2), 0x0080, 'laser',
              [(PATH, 0, 0)], [(LINE, 0, 2)])


def qv002(b):
    tag = 'QV-002'
    b.i32('operation count minus one', 0)
    operation(b, tag, 0, 1, lambda w: mill_tool(w, 2, 'Flat 2', 2.0), 0x0001, 'old contour',
              [LINE, [(1.0, 1.0), (2.0, 2.0)]], [(LINE, 1, 4), ([], 0, 5)], tab_count=1)


def qv001(b):
    tag = 'QV-001'
    b.i32('operation count minus one', 0)
    operation(b, tag, 0, 2, lambda w: mill_tool(w, 4, 'Flat 4', 4.0), 0, '',
              [LINE], [(LINE, 0, 6)], tab_count=1)


def cad422(b):
    tag = 'CAD422'
    b.i32('operation count minus one', 0)
    operation(b, tag, 0, 1, lambda w: mill_tool(w, 6, 'Flat 6', 6.0), 0, '',
              [LINE], [(LINE, 0, 0)], cut_rules=3, pocket_entry=2)


FIXTURES = [
    ('QV-3.6', 'ops-qv36', qv36),
    ('QV-004', 'ops-qv004', qv004),
    ('QV-003', 'ops-qv003', qv003),
    ('QV-002', 'ops-qv002', qv002),
    ('QV-001', 'ops-qv001', qv001),
    ('CAD422', 'ops-cad422', cad422),
]


def main():
    for tag, name, build in FIXTURES:
        b = Bytes()
        drawing_start(b, tag)
        b.section('operations block')
        build(b)
        with open(os.path.join(HERE, name + '.pnc'), 'wb') as f:
            f.write(b.data)
        with open(os.path.join(HERE, name + '.txt'), 'w', encoding='utf-8') as f:
            f.write(f"{name}.pnc: a drawing of tag {tag} without objects, and its machining operations.\n")
            f.write("Written by make_fixtures.py. Offset, width, field = value (little-endian).\n\n")
            f.write('\n'.join(b.lines) + '\n')


if __name__ == '__main__':
    main()
