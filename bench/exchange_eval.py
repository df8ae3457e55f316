"""The evaluation set of the DXF and SVG readers: files that no test contains, made here, read by
our import (exchange_read) and by a reference reader of the same file, and held side by side.

DXF files are written with ezdxf in several versions; ezdxf's own view of each (its entities,
block references expanded into virtual entities, curves flattened into paths) gives the objects
by kind, the total length of the outlines and the box that the import should give. SVG files are
drawn by rsvg-convert and, as the import read them, as an SVG of polylines drawn by rsvg-convert
under the same root element: both as outlines only, compared by the share of ink that lies within
two pixels of the other's ink.

Each file belongs to one of two halves by its name: "look", the half looked at while mending, and
"held", the half only reported. With EXCHANGE_EVAL_BEFORE naming another build's reader, each
file also tells whether the drawing it gives saves other bytes than that build's. Usage
(bench/exchange_eval.sh sets the paths):
  exchange_eval.py READER OUTFOLDER [look|held|all]
"""
import math
import os
import struct
import subprocess
import sys
import zlib
import zlib as _z

import ezdxf
from ezdxf import bbox, path as ezpath
from ezdxf.math import Matrix44

READER, OUT = sys.argv[1], sys.argv[2]
# Another build's reader (EXCHANGE_EVAL_BEFORE): each file's saved drawing bytes are compared with
# what that build saves, and a file whose bytes changed says so.
BEFORE = os.environ.get("EXCHANGE_EVAL_BEFORE", "")
HALF = sys.argv[3] if len(sys.argv) > 3 else "all"
os.makedirs(OUT, exist_ok=True)


def half_of(name):
    """A fixed half for each file name, the same on every run and machine."""
    return "held" if _z.crc32(name.encode()) % 2 else "look"


# ---------------------------------------------------------------- DXF files

# The entity kinds the import reads; every other kind is left out by design and reported.
READ_KINDS = {"POINT", "LINE", "CIRCLE", "ARC", "ELLIPSE", "TRACE", "SOLID", "TEXT", "POLYLINE",
              "LWPOLYLINE", "SPLINE", "INSERT"}
OUTLINE_KINDS = {"LINE", "CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SPLINE"}


def add_poly(layout, points, **kw):
    """A light polyline from R2000 on, the old POLYLINE in R12: points (x, y, bulge)."""
    if layout.doc.dxfversion > "AC1009":
        return layout.add_lwpolyline([(x, y, 0, 0, b) for x, y, b in points], format="xyseb", **kw)
    p = layout.add_polyline2d([(x, y) for x, y, _ in points], **kw)
    for v, (_, _, b) in zip(p.vertices, points):
        v.dxf.bulge = b
    return p


def dxf_lines(msp, s=1.0, o=(0, 0)):
    for i in range(5):
        msp.add_line((o[0] + i * s, o[1]), (o[0] + i * s + 3 * s, o[1] + 2 * s), dxfattribs={"layer": "L%d" % (i % 3)})


def dxf_circles_arcs(msp, s=1.0, o=(0, 0)):
    msp.add_circle((o[0] + 10 * s, o[1] + 10 * s), 4 * s, dxfattribs={"layer": "CIRC"})
    for i, (a, b) in enumerate([(0, 90), (45, 300), (300, 30), (170, 190), (0, 359.9)]):
        msp.add_arc((o[0] + 20 * s * i, o[1] - 5 * s), 3 * s, a, b, dxfattribs={"layer": "ARCS"})


def dxf_ellipses(msp):
    msp.add_ellipse((0, 0), major_axis=(10, 0), ratio=0.5)
    msp.add_ellipse((30, 0), major_axis=(6, 8), ratio=0.3)
    msp.add_ellipse((60, 0), major_axis=(0, 10), ratio=0.4, start_param=0.5, end_param=4.0)
    msp.add_ellipse((90, 0), major_axis=(-7, 7), ratio=0.6, start_param=5.5, end_param=1.0)


def dxf_lwpoly(msp):
    msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0, 0, 0, -1), (10, 10, 0, 0, 0), (0, 10)], format="xyseb",
                       close=True)
    msp.add_lwpolyline([(20, 0, 1, 2, 0), (30, 0, 2, 1, 0.3), (30, 10, 0, 0, 0), (40, 15)], format="xyseb")
    p = msp.add_lwpolyline([(50, 0), (60, 0), (60, 5)], format="xy", close=True)
    p.dxf.const_width = 0.5
    msp.add_lwpolyline([(70, 0, 0, 0, 1), (80, 0, 0, 0, 1)], format="xyseb", close=True)


def dxf_polyline2d(msp):
    p = msp.add_polyline2d([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
    p.vertices[0].dxf.bulge = 0.4
    p.vertices[3].dxf.bulge = -0.7
    msp.add_polyline2d([(20, 0), (25, 5), (30, 0), (35, 5)])


def dxf_polyline3d(msp):
    msp.add_polyline3d([(0, 0, 0), (10, 0, 5), (10, 10, -3), (0, 10, 2)], close=True)
    msp.add_polyline3d([(20, 0, 1), (30, 5, 9), (40, 0, 0)])


def dxf_splines(msp):
    pts = [(0, 0), (5, 10), (10, -5), (15, 8), (20, 0), (25, 6), (30, 0)]
    for d, dy in [(2, 0), (3, 20), (5, 40)]:
        msp.add_open_spline([(x, y + dy) for x, y in pts], degree=d)


def dxf_spline_weights(msp):
    # A rational spline: a quarter circle of radius 10 and a weighted wave.
    w = math.sqrt(0.5)
    msp.add_rational_spline([(10, 0), (10, 10), (0, 10)], [1, w, 1], degree=2)
    msp.add_rational_spline([(20, 0), (25, 10), (30, 0), (35, 10), (40, 0)], [1, 3, 0.5, 2, 1], degree=3)


def dxf_spline_fit(msp):
    # Fit points only, as drawing programs write a spline drawn through points.
    msp.add_spline([(0, 0), (10, 10), (20, 0), (30, 10)])


def dxf_blocks(doc, msp):
    a = doc.blocks.new("PART_A", base_point=(1, 1))
    a.add_line((1, 1), (5, 1))
    a.add_circle((3, 3), 1)
    a.add_arc((3, 1), 2, 0, 180)
    a.add_attdef("TAG", (1, 0), dxfattribs={"height": 0.5})
    b = doc.blocks.new("ASSY")
    b.add_blockref("PART_A", (10, 0), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 30})
    b.add_blockref("PART_A", (0, 10), dxfattribs={"xscale": -1, "rotation": 0})
    add_poly(b, [(0, 0, 0), (20, 0, 0), (20, 20, 0)])
    msp.add_blockref("ASSY", (100, 100), dxfattribs={"rotation": 45, "xscale": 1.5, "yscale": 0.5})
    msp.add_blockref("ASSY", (200, 0), dxfattribs={"xscale": -1, "yscale": 1})
    r = msp.add_blockref("PART_A", (0, 50), dxfattribs={"rotation": 90, "xscale": 3, "yscale": 3})
    r.add_attrib("TAG", "first", (0, 50))


def dxf_text(msp):
    msp.add_text("Hello", dxfattribs={"height": 2.5, "insert": (0, 0)})
    msp.add_text("Turned", dxfattribs={"height": 1, "rotation": 30, "insert": (10, 10)})
    msp.add_mtext("Multi\\Pline", dxfattribs={"char_height": 2, "insert": (20, 20)})
    msp.add_line((0, -5), (30, -5))


def dxf_hatch(msp):
    h = msp.add_hatch(color=3)
    h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)


def dxf_points_solids(msp):
    for i in range(4):
        msp.add_point((i * 3, i * 2))
    msp.add_solid([(0, 20), (10, 20), (0, 30), (10, 30)])
    msp.add_solid([(20, 20), (30, 20), (25, 30)])
    msp.add_trace([(40, 20), (50, 20), (40, 22), (50, 22)])


def dxf_extrusion(doc, msp):
    ex = {"extrusion": (0, 0, -1)}
    msp.add_circle((5, 2), 2, dxfattribs=ex)
    msp.add_arc((10, 2), 3, 0, 90, dxfattribs=ex)
    add_poly(msp, [(20, 0, 0), (30, 0, 0.5), (30, 10, 0)], dxfattribs=ex)
    msp.add_line((0, -10), (10, -10), dxfattribs=ex)
    blk = doc.blocks.new("MARK")
    blk.add_line((0, 0), (4, 0))
    blk.add_line((0, 0), (0, 2))
    msp.add_blockref("MARK", (50, 5), dxfattribs=ex)


def dxf_extrusion_polyline(msp):
    p = msp.add_polyline2d([(0, 0), (10, 0), (10, 5)], dxfattribs={"extrusion": (0, 0, -1)})
    p.vertices[0].dxf.bulge = 0.5


def dxf_large(msp):
    dxf_lines(msp, 1000.0, (4.0e6, -7.0e6))
    dxf_circles_arcs(msp, 1000.0, (4.0e6, -7.0e6))


def dxf_small(msp):
    dxf_lines(msp, 1e-4, (0.001, 0.002))
    dxf_circles_arcs(msp, 1e-4, (0.001, 0.002))


def dxf_minsert(doc, msp):
    blk = doc.blocks.new("CELL")
    blk.add_circle((0, 0), 1)
    blk.add_line((-1, 0), (1, 0))
    r = msp.add_blockref("CELL", (0, 0))
    r.grid(size=(3, 4), spacing=(5, 4))
    msp.add_line((0, -5), (20, -5))
    panel = doc.blocks.new("PANEL", base_point=(1, 0))
    turned = panel.add_blockref("CELL", (0, 0), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2})
    turned.grid(size=(2, 3), spacing=(6, 7))
    msp.add_blockref("PANEL", (50, 0), dxfattribs={"rotation": -10})


def dxf_ellipse_extrusion(msp):
    ex = {"extrusion": (0, 0, -1)}
    msp.add_ellipse((0, 0), major_axis=(10, 0), ratio=0.5, start_param=0, end_param=math.pi / 2, dxfattribs=ex)
    msp.add_ellipse((30, 0), major_axis=(5, 5), ratio=0.5, start_param=1, end_param=3, dxfattribs=ex)


def dxf_angdir(doc, msp):
    doc.header["$ANGDIR"] = 1
    doc.header["$ANGBASE"] = 90.0
    msp.add_arc((0, 0), 5, 0, 90)
    msp.add_arc((20, 0), 5, 200, 10)
    msp.add_circle((40, 0), 2)


def dxf_block_extrusion(doc, msp):
    blk = doc.blocks.new("MIRRORED", base_point=(2, 0))
    blk.add_arc((5, 0), 3, 0, 90, dxfattribs={"extrusion": (0, 0, -1)})
    blk.add_circle((10, 3), 1, dxfattribs={"extrusion": (0, 0, -1)})
    add_poly(blk, [(0, 0, 0.5), (4, 0, 0), (4, 4, 0)], dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_blockref("MIRRORED", (100, 0), dxfattribs={"rotation": 30})
    msp.add_blockref("MIRRORED", (100, 50), dxfattribs={"extrusion": (0, 0, -1), "xscale": 2, "yscale": 2})


def dxf_paperspace(doc, msp):
    # A title frame in the paper layout, beside the model: only the model is the drawing.
    msp.add_circle((0, 0), 5)
    paper = doc.layout("Layout1")
    paper.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True) if doc.dxfversion > "AC1009" \
        else paper.add_polyline2d([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
    paper.add_line((300, 0), (300, 40))


def dxf_deep_blocks(doc, msp):
    leaf = doc.blocks.new("LEAF")
    leaf.add_arc((0, 0), 2, 10, 170)
    leaf.add_line((-2, 0), (2, 0))
    mid = doc.blocks.new("MID", base_point=(1, 0))
    for i in range(3):
        mid.add_blockref("LEAF", (i * 5, 0), dxfattribs={"rotation": 40 * i, "xscale": 1 + i * 0.5, "yscale": 1 + i * 0.5})
    top = doc.blocks.new("TOP_LEVEL_ASSEMBLY_1")
    top.add_blockref("MID", (0, 0), dxfattribs={"xscale": -1})
    top.add_blockref("MID", (0, 10), dxfattribs={"rotation": 180})
    other = doc.blocks.new("TOP_LEVEL_ASSEMBLY_2")
    other.add_circle((0, 0), 3)
    other.add_point((1, 1))
    if doc.dxfversion > "AC1009":
        other.add_ellipse((10, 0), major_axis=(4, 1), ratio=0.5, start_param=0.3, end_param=5.0)
        other.add_open_spline([(0, 5), (3, 9), (6, 5), (9, 9)], degree=3)
    msp.add_blockref("TOP_LEVEL_ASSEMBLY_2", (0, -40), dxfattribs={"xscale": -2, "yscale": 0.5, "rotation": 75})
    msp.add_blockref("TOP_LEVEL_ASSEMBLY_1", (50, 50), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 15})
    msp.add_blockref("TOP_LEVEL_ASSEMBLY_2", (0, 0))


def dxf_spline_kinds(msp):
    msp.add_open_spline([(0, 0), (10, 0)], degree=1)
    # A closed clamped spline; a periodic one is left out, as ezdxf's path of it is not the curve.
    msp.add_open_spline([(0, 10), (10, 10), (10, 20), (0, 20), (0, 10)], degree=3)
    s = msp.add_open_spline([(20, 0), (25, 10), (30, 0), (35, 10)], degree=3,
                            knots=[0, 0, 0, 0, 1, 1, 1, 1])
    s.dxf.flags = 8


def dxf_tiny(msp):
    dxf_lines(msp, 1e-6, (0, 0))
    dxf_circles_arcs(msp, 1e-6, (0, 0))


def dxf_huge(msp):
    dxf_lines(msp, 1.0, (1.0e8, 2.0e8))
    dxf_circles_arcs(msp, 1.0, (1.0e8, 2.0e8))


def dxf_colours(doc, msp):
    doc.layers.add("RED", color=1)
    for i, c in enumerate([1, 3, 5, 256, 0, 7]):
        msp.add_line((i, 0), (i, 5), dxfattribs={"layer": "RED", "color": c})


def dxf_tilted(doc, msp):
    # Entities in a tilted plane, seen from above.
    tilt = {"extrusion": (0, 0.6, 0.8)}
    msp.add_circle((5, 5), 3, dxfattribs=tilt)
    msp.add_arc((20, 0), 4, 30, 200, dxfattribs=tilt)
    add_poly(msp, [(30, 0, 0), (40, 0, 0.7), (40, 10, 0)], dxfattribs=tilt)
    blk = doc.blocks.new("T")
    blk.add_line((0, 0), (5, 0))
    blk.add_circle((0, 0), 1)
    msp.add_blockref("T", (60, 0), dxfattribs={"extrusion": (0.6, 0, 0.8), "rotation": 20})


def dxf_anonymous(doc, msp):
    # What dynamic blocks and associative arrays write: references to anonymous blocks; and a
    # dimension, whose picture is an anonymous block of its own.
    b = doc.blocks.new_anonymous_block("U")
    b.add_line((0, 0), (10, 0))
    b.add_circle((5, 5), 2)
    msp.add_blockref(b.name, (100, 0))
    msp.add_line((0, -5), (10, -5))
    msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0)).render()


def dxf_units(doc, msp):
    doc.header["$INSUNITS"] = 1
    dxf_lines(msp)


DXF_CASES = [
    # name, builder, versions, needs doc
    ("lines", dxf_lines, ["R12", "R2000", "R2010", "R2018"], False),
    ("circles-arcs", dxf_circles_arcs, ["R12", "R2000", "R2010", "R2018"], False),
    ("ellipses", dxf_ellipses, ["R2000", "R2010", "R2018"], False),
    ("lwpolylines", dxf_lwpoly, ["R2000", "R2010", "R2018"], False),
    ("polyline2d", dxf_polyline2d, ["R12", "R2000", "R2018"], False),
    ("polyline3d", dxf_polyline3d, ["R12", "R2000", "R2018"], False),
    ("splines", dxf_splines, ["R2000", "R2010", "R2018"], False),
    ("spline-weights", dxf_spline_weights, ["R2000", "R2018"], False),
    ("spline-fit", dxf_spline_fit, ["R2000", "R2018"], False),
    ("blocks", dxf_blocks, ["R12", "R2000", "R2010", "R2018"], True),
    ("text", dxf_text, ["R2000", "R2018"], False),
    ("hatch", dxf_hatch, ["R2000", "R2018"], False),
    ("points-solids", dxf_points_solids, ["R12", "R2000", "R2018"], False),
    ("extrusion", dxf_extrusion, ["R12", "R2000", "R2010", "R2018"], True),
    ("extrusion-polyline", dxf_extrusion_polyline, ["R12", "R2000"], False),
    ("large-coordinates", dxf_large, ["R12", "R2000", "R2018"], False),
    ("small-coordinates", dxf_small, ["R2000", "R2018"], False),
    ("minsert", dxf_minsert, ["R12", "R2000", "R2018"], True),
    ("ellipse-extrusion", dxf_ellipse_extrusion, ["R2000", "R2018"], False),
    ("angdir", dxf_angdir, ["R12", "R2000", "R2018"], True),
    ("block-extrusion", dxf_block_extrusion, ["R12", "R2000", "R2010"], True),
    ("paperspace", dxf_paperspace, ["R12", "R2000", "R2018"], True),
    ("deep-blocks", dxf_deep_blocks, ["R12", "R2000", "R2018"], True),
    ("spline-kinds", dxf_spline_kinds, ["R2000", "R2018"], False),
    ("tiny-coordinates", dxf_tiny, ["R2000", "R2018"], False),
    ("huge-coordinates", dxf_huge, ["R12", "R2018"], False),
    ("colours", dxf_colours, ["R12", "R2000"], True),
    ("tilted-planes", dxf_tilted, ["R12", "R2000", "R2018"], True),
    ("anonymous-blocks", dxf_anonymous, ["R2000", "R2018"], True),
    ("units-inch", dxf_units, ["R2000", "R2018"], True),
]

# Files written by hand, for what ezdxf never writes: groups in an unusual order.
def hand_dxf(version, entities):
    """A file of the header's version and these entities, given as (code, value) pairs."""
    pairs = [(0, "SECTION"), (2, "HEADER"), (9, "$ACADVER"), (1, version), (0, "ENDSEC"),
             (0, "SECTION"), (2, "ENTITIES")] + entities + [(0, "ENDSEC"), (0, "EOF")]
    return "".join("%3d\n%s\n" % (c, v) for c, v in pairs)


# Files written by hand, for what ezdxf never writes.
HAND_DXF = {
    # A LINE with its end point before its start point, a CIRCLE with its radius before its
    # centre, an ARC with its angles first.
    "group-order": hand_dxf("AC1009", [
        (0, "LINE"), (8, "0"), (11, "10.0"), (21, "5.0"), (31, "0.0"), (10, "0.0"), (20, "0.0"), (30, "0.0"),
        (0, "CIRCLE"), (40, "2.0"), (8, "0"), (10, "50.0"), (20, "5.0"),
        (0, "ARC"), (51, "180.0"), (50, "90.0"), (40, "3.0"), (10, "70.0"), (20, "0.0"), (8, "0")]),
    # An LWPOLYLINE whose vertices carry identifiers (group 91, written from R2010 on), one with
    # its elevation and normal after the vertices, and widths given before the bulge.
    "lwpolyline-vertex-ids": hand_dxf("AC1024", [
        (0, "LWPOLYLINE"), (5, "2F"), (100, "AcDbEntity"), (8, "0"), (100, "AcDbPolyline"), (90, "3"), (70, "0"),
        (10, "20.0"), (20, "0.0"), (91, "1"), (10, "30.0"), (20, "0.0"), (91, "2"), (42, "0.5"),
        (10, "30.0"), (20, "10.0"), (91, "3"),
        (0, "LWPOLYLINE"), (5, "30"), (100, "AcDbEntity"), (8, "0"), (100, "AcDbPolyline"), (90, "3"), (70, "1"),
        (43, "0.0"), (10, "0.0"), (20, "0.0"), (40, "1.0"), (41, "2.0"), (42, "-0.5"), (10, "10.0"), (20, "0.0"),
        (10, "10.0"), (20, "10.0"), (38, "0.0"), (210, "0.0"), (220, "0.0"), (230, "1.0")]),
    # Numbers as other programs write them: exponents, a plus sign, blanks around them, and
    # integers where reals belong.
    "number-forms": hand_dxf("AC1015", [
        (0, "LINE"), (8, "0"), (10, "1.5E+01"), (20, " 2.0 "), (11, "+3e1"), (21, "4"),
        (0, "CIRCLE"), (8, "0"), (10, "100"), (20, "0.5"), (40, "2.5e0"),
        (0, "ARC"), (8, "0"), (10, "-1.25E-1"), (20, "50"), (40, "10"), (50, "-90"), (51, "4.5e1")]),
}


def flattened_xy(entity, m):
    """The entity's outline through m, flattened finely, in the XY plane."""
    try:
        p = ezpath.make_path(entity)
    except TypeError:
        return []
    return [(v.x, v.y) for v in p.transform(m).flattening(0.0005, segments=16)]


def reference_view(doc):
    """What the file shows by ezdxf: the entities by kind, the read kinds reached through block
    references, the length and box of outlines and points. References are followed with the
    product of their matrices rather than ezdxf's virtual entities, which cannot hold a rotated
    reference under a scale that differs along X and Y."""
    kinds, shown = {}, {}
    length = 0.0
    box = [math.inf, math.inf, -math.inf, -math.inf]

    def outline(pts):
        nonlocal length
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            length += math.hypot(x1 - x0, y1 - y0)
        for x, y in pts:
            box[0], box[1] = min(box[0], x), min(box[1], y)
            box[2], box[3] = max(box[2], x), max(box[3], y)

    def walk(e, m):
        t = e.dxftype()
        if t == "INSERT":
            if e.mcount > 1:
                for one in e.multi_insert():
                    walk(one, m)
                return
            block = doc.blocks.get(e.dxf.name)
            if block is None or block.block.is_anonymous or block.block.is_xref:
                # Not read by design, and told to the user.
                kinds["INSERT of an anonymous or external block"] = \
                    kinds.get("INSERT of an anonymous or external block", 0) + 1
                return
            inner = Matrix44.chain(e.matrix44(), m)
            for child in block:
                walk(child, inner)
            return
        if t not in READ_KINDS:
            return
        shown[t] = shown.get(t, 0) + 1
        if t in OUTLINE_KINDS:
            outline(flattened_xy(e, m))
        elif t == "POINT":
            v = m.transform(e.dxf.location)
            outline([(v.x, v.y)])
        elif t in ("SOLID", "TRACE"):
            # The outline of the filled shape: its corners 1, 2, 4, 3 (ezdxf puts them in order).
            outline([(v.x, v.y) for v in m.transform_vertices(e.wcs_vertices(close=True))])

    for e in doc.modelspace():
        kinds[e.dxftype()] = kinds.get(e.dxftype(), 0) + 1
        walk(e, Matrix44())
    return kinds, shown, length, box


def read_ours(kind, file, outline=None):
    args = [READER, kind, file] + ([outline] if outline else [])
    r = subprocess.run(args, capture_output=True, text=True, timeout=120)
    out = {"rc": r.returncode, "stderr": r.stderr.strip()[-300:]}
    for line in r.stdout.splitlines():
        key, _, rest = line.partition(" ")
        out[key] = rest
    return out


def parse_counts(text):
    counts = {}
    for item in (text or "").split():
        k, _, n = item.rpartition("=")
        counts[k] = int(n)
    return counts


def compare_dxf(name, file):
    doc = ezdxf.readfile(file)
    kinds, shown, length, box = reference_view(doc)
    ours = read_ours("dxf", file)
    notes = []
    if ours["rc"] != 0:
        return "differ", ["reader failed: " + ours.get("report", "") + ours["stderr"]], ours
    our_length = float(ours.get("length", "0"))
    size = max(box[2] - box[0], box[3] - box[1], 1e-300) if box[0] <= box[2] else 0
    if length > 0 or our_length > 0:
        rel = abs(our_length - length) / max(length, our_length)
        if rel > 2e-3:
            notes.append("length %.6g, reference %.6g (%.2f%%)" % (our_length, length, 100 * rel))
    b = ours.get("box", "none").split()
    if box[0] <= box[2]:
        if len(b) != 4:
            notes.append("no box, reference %s" % " ".join("%.6g" % v for v in box))
        else:
            ob = [float(v) for v in b]
            worst = max(abs(u - v) for u, v in zip(ob, box))
            if worst > 2e-3 * size:
                notes.append("box %s, reference %s" % (" ".join("%.6g" % v for v in ob),
                                                       " ".join("%.6g" % v for v in box)))
    # Kinds: each read kind's count as ezdxf shows it against ours. Circles, arcs and ellipses
    # count together (a circle under a scale that differs along X and Y is an ellipse), and so
    # do polylines, solids, traces and the ellipses that arrive turned, as polylines.
    our_shown = parse_counts(ours.get("shown"))
    group = {"LINE": "lines", "CIRCLE": "round or polyline", "ARC": "round or polyline",
             "ELLIPSE": "round or polyline", "LWPOLYLINE": "round or polyline", "POLYLINE": "round or polyline",
             "SOLID": "round or polyline", "TRACE": "round or polyline", "SPLINE": "splines",
             "POINT": "points", "TEXT": "texts"}
    ours_by = {"TLine2D": "lines", "TCerchio2D": "round or polyline", "TArco2D": "round or polyline",
               "TEllipseOpen2D": "round or polyline", "TPolyline2D": "round or polyline",
               "TQVBSpline2D": "splines", "TPunto2D": "points", "TJustifiedVectText2D": "texts"}
    ref_n, our_n = {}, {}
    for k, n in shown.items():
        ref_n[group[k]] = ref_n.get(group[k], 0) + n
    for cls, n in our_shown.items():
        g = ours_by.get(cls, cls)
        our_n[g] = our_n.get(g, 0) + n
    for g in sorted(set(ref_n) | set(our_n)):
        if ref_n.get(g, 0) != our_n.get(g, 0):
            notes.append("%s %d, reference %d" % (g, our_n.get(g, 0), ref_n.get(g, 0)))
    left_out = sorted(k for k in kinds if k not in READ_KINDS)
    info = "left out by design: %s" % ",".join(left_out) if left_out else ""
    return ("differ" if notes else "agree"), notes + ([info] if info else []), ours


# ---------------------------------------------------------------- SVG files

SVG_HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" ' \
           'xmlns:xlink="http://www.w3.org/1999/xlink" %s>\n'

SVG_CASES = {
    "path-absolute": ('width="200" height="200"',
                      '<path d="M10 10 L60 10 H90 V40 C100 60 120 60 130 40 S160 20 170 40 Q180 80 150 90 '
                      'T110 120 Z" fill="#336699"/>\n'
                      '<path d="M20 150 L40 190 L60 150" stroke="black" fill="none"/>'),
    "path-relative": ('width="200" height="200"',
                      '<path d="m10 10 l50 0 h30 v30 c10 20 30 20 40 0 s30-20 40 0 q10 40-20 50 t-40 30 z" '
                      'fill="red"/>\n<path d="M20 150 30 160 40 150.5.5 180e0 1e1 190 z" fill="green"/>'),
    "arc-flags": ('width="240" height="200"',
                  '<path d="M20 50 A30 20 0 0 0 80 50" fill="none" stroke="black"/>\n'
                  '<path d="M100 50 A30 20 0 0 1 160 50" fill="none" stroke="black"/>\n'
                  '<path d="M20 120 A30 20 0 1 0 80 120" fill="none" stroke="black"/>\n'
                  '<path d="M100 120 A30 20 30 1 1 160 120" fill="none" stroke="black"/>\n'
                  '<path d="M180 40 a25 25 0 0 1 40 30 a5 5 0 0 0 -20 30" fill="none" stroke="black"/>\n'
                  '<path d="M180 150 A5 5 0 0 1 230 150" fill="none" stroke="black"/>'),
    "transforms-nested": ('width="240" height="240"',
                          '<g transform="translate(120,120)"><g transform="rotate(30)">'
                          '<rect x="-40" y="-20" width="80" height="40" fill="blue"/>'
                          '<g transform="scale(0.5) skewX(20)"><circle cx="60" cy="60" r="30" fill="red"/></g>'
                          '</g><path transform="matrix(1,0.2,-0.3,1,-100,-100)" d="M0 0 L60 0 L60 40 Z"/>'
                          '<polygon transform="rotate(-45 50 50)" points="40,40 80,40 60,70"/></g>'),
    "viewbox": ('width="200" height="200" viewBox="0 0 50 50"',
                '<rect x="5" y="5" width="40" height="20" fill="#808080"/><circle cx="25" cy="35" r="10"/>'),
    "viewbox-offset-aspect": ('width="300" height="150" viewBox="-20 -10 100 100" preserveAspectRatio="xMidYMid"',
                              '<rect x="-10" y="0" width="60" height="60" fill="#ff0"/>'
                              '<line x1="-20" y1="-10" x2="80" y2="90" stroke="black"/>'),
    "units-mm": ('width="100mm" height="50mm" viewBox="0 0 100 50"',
                 '<rect x="10" y="10" width="80" height="30" fill="none" stroke="black"/>'),
    "units-in-pt": ('width="2in" height="144pt"',
                    '<rect x="10" y="10" width="100" height="100" fill="none" stroke="black"/>'),
    "use-defs": ('width="200" height="120"',
                 '<defs><path id="p" d="M0 0 L30 0 L15 25 Z"/></defs>'
                 '<use xlink:href="#p" x="20" y="20"/><use href="#p" transform="translate(100,50)"/>'
                 '<rect x="5" y="80" width="30" height="30"/>'),
    "groups-style": ('width="200" height="160"',
                     '<g style="fill:#00ff00;stroke:none"><rect x="10" y="10" width="50" height="40"/>'
                     '<g fill="#0000ff"><circle cx="120" cy="40" r="25"/></g></g>'
                     '<g style="stroke:black;fill:none"><polyline points="10,100 50,140 90,100 130,140"/></g>'),
    "stroke-fill-only": ('width="200" height="100"',
                         '<rect x="10" y="10" width="60" height="60" fill="none" stroke="red" stroke-width="3"/>'
                         '<rect x="100" y="10" width="60" height="60" fill="purple" stroke="none"/>'),
    "rect-rounded": ('width="200" height="100"',
                     '<rect x="10" y="10" width="80" height="60" rx="15" fill="#ccc"/>'
                     '<rect x="110" y="10" width="80" height="60" rx="10" ry="25" fill="#ccc"/>'),
    "subpath-after-close": ('width="200" height="120"',
                            '<path d="M10 10 h40 v40 z m10 10 h10 v10 z l30 0 M100 10 h40 v40 Z L180 100" '
                            'fill="none" stroke="black"/>'),
    "smooth-chains": ('width="240" height="160"',
                      '<path d="M10 80 S40 10 70 80 S130 150 160 80 M10 150 Q30 110 50 150 T90 150 T130 150 '
                      'M170 20 L190 40 S220 10 230 40 M170 150 L180 130 T220 140" fill="none" stroke="black"/>'),
    "arc-syntax": ('width="240" height="160"',
                   '<path d="M20 40a25,25 0 1,0 40,0M100 40a25 25 0 1040 0M160 40a20 10 -30 0 1 40 20" '
                   'fill="none" stroke="black"/>'
                   '<path d="M20 120 A0 10 0 0 1 80 120 M100 120 A10 10 0 0 1 100 120 M140 100 A3 3 0 0 0 220 140" '
                   'fill="none" stroke="black"/>'),
    "numbers": ('width="200" height="120"',
                '<path d="M10-0 10,20L50-5-10 100e-1,1.5e1.5M100,100l1e1-1E1,2.5e+1 0" fill="none" stroke="black" '
                'transform="translate(0 20)"/>'),
    "hidden": ('width="200" height="120"',
               '<g style="display:none"><rect x="10" y="10" width="50" height="50"/></g>'
               '<rect x="100" y="10" width="50" height="50" display="none"/>'
               '<rect x="10" y="70" width="30" height="30" visibility="hidden"/>'
               '<circle cx="150" cy="90" r="20"/><g visibility="hidden"><rect x="60" y="70" width="20" height="20"/>'
               '<rect x="170" y="20" width="20" height="20" style="visibility:visible"/></g>'),
    "transform-syntax": ('width="240" height="200"',
                         '<g transform="translate(10)rotate(10,50,50)"><rect x="20" y="20" width="60" height="30"/></g>'
                         '<g transform="  scale( 2 , 1.5 )translate(60 10) "><circle cx="10" cy="10" r="8"/></g>'
                         '<path transform="matrix(0.8 0.2 -0.2 0.8 120 120)skewY(10)" d="M0 0h40v40h-40z"/>'
                         '<polyline transform="rotate(180 200 50)" points="180,30 220,30 200,70" fill="none" stroke="black"/>'),
    "arcs-transformed": ('width="240" height="200"',
                         '<g transform="scale(3,1)"><path d="M10 50 A20 20 0 0 1 50 50" fill="none" stroke="black"/></g>'
                         '<g transform="translate(60,100) rotate(25) skewX(15)">'
                         '<path d="M0 0 A30 15 20 1 0 60 0 a10 10 0 0 1 -20 20" fill="none" stroke="black"/></g>'
                         '<g transform="matrix(-1 0 0 1 230 0)"><path d="M10 150 A25 25 0 0 0 60 150" fill="none" '
                         'stroke="black"/><circle cx="30" cy="180" r="10" transform="scale(1 0.5) translate(0 170)"/></g>'),
    "points-whitespace": ('width="200" height="120"',
                          '<polygon points="10,10\n60,10\t60 , 60 10,60"/>'
                          '<polyline points="100 10, 150 60,190,10" fill="none" stroke="black"/>'),  # rsvg-convert refuses a blank before a comma
    "nested-svg": ('width="200" height="200"',
                   '<rect x="5" y="5" width="20" height="20"/>'
                   '<svg x="50" y="50" width="100" height="100" viewBox="0 0 10 10">'
                   '<rect x="1" y="1" width="8" height="8"/></svg>'),
    "basic-shapes": ('width="240" height="160"',
                     '<circle cx="40" cy="40" r="30"/><ellipse cx="120" cy="40" rx="35" ry="20"/>'
                     '<polyline points="10,100 40,150 70,100" fill="none" stroke="black"/>'
                     '<polygon points="100,100 140,150 180,100"/><line x1="190" y1="100" x2="230" y2="150" stroke="black"/>'),
}

# Drawn alike on both sides: outlines only, one pixel wide whatever the transforms.
OUTLINE_CSS = ("* { fill: none !important; stroke: #000 !important; stroke-width: 1px !important; "
               "stroke-opacity: 1 !important; opacity: 1 !important; stroke-dasharray: none !important; "
               "vector-effect: non-scaling-stroke !important; }\n")


def png_ink(file):
    """The dark pixels of a PNG that rsvg-convert wrote (8-bit RGB or RGBA), as a set of (x, y)."""
    data = open(file, "rb").read()
    pos, idat, w, h, ctype = 8, b"", 0, 0, 6
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, _, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    prev = bytearray(stride)
    ink = set()
    i = 0
    for y in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        if f == 1:
            for x in range(bpp, stride):
                line[x] = (line[x] + line[x - bpp]) & 255
        elif f == 2:
            for x in range(stride):
                line[x] = (line[x] + prev[x]) & 255
        elif f == 3:
            for x in range(stride):
                left = line[x - bpp] if x >= bpp else 0
                line[x] = (line[x] + ((left + prev[x]) >> 1)) & 255
        elif f == 4:
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0
                b = prev[x]
                c = prev[x - bpp] if x >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pr) & 255
        for x in range(w):
            r, g, b = line[x * bpp], line[x * bpp + 1], line[x * bpp + 2]
            if (r * 299 + g * 587 + b * 114) < 160000:
                ink.add((x, y))
        prev = line
    return ink, w, h


def unmatched(a, b, radius=2):
    n = 0
    for (x, y) in a:
        if not any((x + dx, y + dy) in b for dx in range(-radius, radius + 1) for dy in range(-radius, radius + 1)):
            n += 1
    return n


def root_of(attrs, svg_text):
    return SVG_HEAD % attrs + svg_text + "\n</svg>\n"


def compare_svg(name, file, attrs):
    css = os.path.join(OUT, "outline.css")
    with open(css, "w") as f:
        f.write(OUTLINE_CSS)
    outline = os.path.join(OUT, name + "-ours-raw.svg")
    ours = read_ours("svg", file, outline)
    if ours["rc"] != 0:
        return "differ", ["reader failed: " + ours["stderr"]], ours
    # Our outlines in the file's user units, under the file's own root element: the same size,
    # viewBox and aspect, so both pictures share one scale.
    body = open(outline).read().split("\n", 1)[1].rsplit("</svg>", 1)[0]
    ours_svg = os.path.join(OUT, name + "-ours.svg")
    with open(ours_svg, "w") as f:
        f.write(root_of(attrs, body))
    ref_png, our_png = os.path.join(OUT, name + "-reference.png"), os.path.join(OUT, name + "-ours.png")
    for src, dst in ((file, ref_png), (ours_svg, our_png)):
        subprocess.run(["rsvg-convert", "-s", css, "-b", "white", "-o", dst, src], check=True)
    a, w, h = png_ink(ref_png)
    b, _, _ = png_ink(our_png)
    total = len(a) + len(b)
    missing, extra = unmatched(a, b), unmatched(b, a)
    err = (missing + extra) / total if total else 0.0
    notes = ["%dx%d px, ink %d, missing %d, extra %d, error %.3f" % (w, h, total, missing, extra, err)]
    rep = ours.get("report", "")
    if rep:
        notes.append("report: " + rep)
    return ("agree" if err <= 0.02 else "differ"), notes, ours


# ---------------------------------------------------------------- the run

def main():
    rows = []
    for name, build, versions, needs_doc in DXF_CASES:
        for v in versions:
            fname = "%s-%s.dxf" % (name, v)
            if HALF != "all" and half_of(fname) != HALF:
                continue
            doc = ezdxf.new(v)
            if needs_doc:
                build(doc, doc.modelspace())
            else:
                build(doc.modelspace())
            path = os.path.join(OUT, fname)
            doc.saveas(path)
            verdict, notes, _ = compare_dxf(name, path)
            rows.append(("dxf", fname, verdict, notes))
    for name, text in HAND_DXF.items():
        fname = name + ".dxf"
        if HALF != "all" and half_of(fname) != HALF:
            continue
        path = os.path.join(OUT, fname)
        with open(path, "w") as f:
            f.write(text)
        verdict, notes, _ = compare_dxf(name, path)
        rows.append(("dxf", fname, verdict, notes))
    for name, (attrs, body) in SVG_CASES.items():
        fname = name + ".svg"
        if HALF != "all" and half_of(fname) != HALF:
            continue
        path = os.path.join(OUT, fname)
        with open(path, "w") as f:
            f.write(root_of(attrs, body))
        verdict, notes, _ = compare_svg(name, path, attrs)
        rows.append(("svg", fname, verdict, notes))
    if BEFORE:
        for i, (kind, fname, verdict, notes) in enumerate(rows):
            path = os.path.join(OUT, fname)
            saved = [subprocess.run([r, kind, path], capture_output=True, text=True).stdout.split("saved ")[-1].strip()
                     for r in (BEFORE, READER)]
            if saved[0] != saved[1]:
                rows[i] = (kind, fname, verdict, notes + ["saved bytes changed"])
    agree = sum(1 for r in rows if r[2] == "agree")
    for kind, fname, verdict, notes in rows:
        print("%-4s %-34s %-6s %-5s %s" % (kind, fname, half_of(fname), verdict, "; ".join(notes)))
    print("%d files: %d agree, %d differ (half: %s)" % (len(rows), agree, len(rows) - agree, HALF))


main()
