"""The evaluation set of the G-code writer: drawings that no test contains, made by gcode_eval from
fixed seeds and written with every shipped post, read back by rs274 (the standalone interpreter of
a real controller) and held against the drawing offset by the tool as the operation says.

For each program, the moves rs274 makes are split into cuts (feed moves below the top of the
stock), plunges, rapids and the rest, and measured:
  dev      how far the cut strays from the drawing at the tool's radius (on the outline: from the
           drawing itself; outside or inside: never nearer than the radius, and at the radius
           wherever the nearest point of the drawing is not a corner, whose join is the offset's
           own); max and mean over points every few hundredths of each move
  side     cut points on the wrong side of a closed outline
  missing  length of the operation's toolpath left uncut at some pass depth
  extra    length cut more than the tolerance off the drawing at the radius
  depth    cuts at a depth the operation has no pass at, and passes with no cut
  arcs     arcs whose centre or direction is not the toolpath's arc to the same end
  feed     cuts not at the cutting feed, plunges not at the plunge feed
  rapid    rapid moves that reach below the top of the stock
Usage (bench/gcode_eval.sh sets the paths):
  gcode_eval.py GCODE_EVAL RS274 OUTFOLDER [look|held|all]
"""
import concurrent.futures
import math
import os
import re
import subprocess
import sys

WRITER, RS274, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
HALF = sys.argv[4] if len(sys.argv) > 4 else "look"
POSTS = ("ISO", "GRBL")
os.makedirs(OUT, exist_ok=True)


def half_of(name):
    return "held" if int(name.rsplit("-", 1)[1]) >= 100 else "look"


# ---------------------------------------------------------------- geometry

def sweep_of(x0, y0, x1, y1, cx, cy, d, turns=1):
    a0 = math.atan2(y0 - cy, x0 - cx)
    a1 = math.atan2(y1 - cy, x1 - cx)
    s = (a1 - a0) * d
    while s <= 1e-12:
        s += 2 * math.pi
    s += 2 * math.pi * (turns - 1)
    return a0, s * d


class Element:
    """A line or an arc in the plane, from (x0, y0) to (x1, y1)."""

    def __init__(self, x0, y0, x1, y1, arc=None, z0=0.0, z1=0.0):
        self.x0, self.y0, self.x1, self.y1, self.arc, self.z0, self.z1 = x0, y0, x1, y1, arc, z0, z1
        if arc:
            cx, cy, d, turns = arc
            self.r = math.hypot(x0 - cx, y0 - cy)
            self.a0, self.sweep = sweep_of(x0, y0, x1, y1, cx, cy, d, turns)

    def length(self):
        if self.arc:
            return abs(self.sweep) * self.r
        return math.hypot(self.x1 - self.x0, self.y1 - self.y0)

    def points(self, step):
        n = max(2, min(4000, int(self.length() / step) + 2))
        out = []
        for i in range(n + 1):
            t = i / n
            if self.arc:
                cx, cy = self.arc[0], self.arc[1]
                a = self.a0 + self.sweep * t
                out.append((cx + self.r * math.cos(a), cy + self.r * math.sin(a)))
            else:
                out.append((self.x0 + (self.x1 - self.x0) * t, self.y0 + (self.y1 - self.y0) * t))
        return out

    def nearest(self, px, py):
        """The distance from (px, py) and whether the nearest point is one of the ends."""
        if self.arc:
            cx, cy = self.arc[0], self.arc[1]
            a = math.atan2(py - cy, px - cx)
            rel = (a - self.a0) * (1 if self.sweep > 0 else -1) % (2 * math.pi)
            if rel <= abs(self.sweep) + 1e-12:
                return abs(math.hypot(px - cx, py - cy) - self.r), False
        else:
            dx, dy = self.x1 - self.x0, self.y1 - self.y0
            ll = dx * dx + dy * dy
            t = ((px - self.x0) * dx + (py - self.y0) * dy) / ll if ll > 0 else 0
            if 0 < t < 1:
                return math.hypot(px - self.x0 - t * dx, py - self.y0 - t * dy), False
        return min(math.hypot(px - self.x0, py - self.y0), math.hypot(px - self.x1, py - self.y1)), True


def nearest(elements, px, py):
    best, corner = float("inf"), False
    for e in elements:
        d, c = e.nearest(px, py)
        if d < best - 1e-9:
            best, corner = d, c
        elif d < best + 1e-9:
            best, corner = min(best, d), corner and c
    return best, corner


def winding(polygon, px, py):
    w = 0
    n = len(polygon)
    for i in range(n):
        (x0, y0), (x1, y1) = polygon[i], polygon[(i + 1) % n]
        if y0 <= py < y1 or y1 <= py < y0:
            x = x0 + (py - y0) * (x1 - x0) / (y1 - y0)
            if x > px:
                w += 1 if y1 > y0 else -1
    return w


# ---------------------------------------------------------------- files

def read_expect(path):
    e = {"drawing": [], "toolpath": [], "depths": [], "closed": False}
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] == "values":
            e["feed"], e["plunge"], e["zrapid"], e["top"], e["precision"] = map(float, f[1:6])
        elif f[0] == "offset":
            e["radius"], e["side"] = float(f[1]), int(f[2])
        elif f[0] == "depth":
            e["depths"].append(float(f[1]))
        elif f[0] == "closed":
            e["closed"] = True
        else:
            into = e["toolpath"] if f[0] == "T" else e["drawing"]
            if f[0] == "T":
                f = f[1:]
            v = list(map(float, f[1:]))
            if f[0] == "L":
                into.append(Element(*v[:4]))
            else:
                into.append(Element(*v[:4], arc=(v[4], v[5], int(v[6]), 1)))
    return e


CALL = re.compile(r"([A-Z_]+)\((.*)\)")


def rs274_moves(program, folder):
    """rs274's refusal (or "") and its moves, each (kind, start, end, centre, direction, feed)."""
    tbl = os.path.join(folder, "tool.tbl")
    with open(tbl, "w") as f:
        f.write("T1 P1 D6 ;\nT2 P2 D6 ;\n")
    moves_file = program + ".moves"
    env = dict(os.environ, HOME=folder)
    p = subprocess.run([RS274, "-t", tbl, "-g", program, moves_file], capture_output=True, text=True, env=env,
                       stdin=subprocess.DEVNULL)
    refusal = ""
    if p.returncode != 0:
        refusal = (p.stderr + p.stdout).replace("executing", "").strip().replace("\n", " ")[:200] or \
            "rs274 ended with code %d" % p.returncode
    moves = []
    at, feed = (0.0, 0.0, 0.0), 0.0
    text = open(moves_file).read() if os.path.exists(moves_file) else ""
    for line in text.splitlines():
        m = CALL.search(line)
        if not m:
            continue
        name, args = m.group(1), m.group(2)
        if name == "SET_FEED_RATE":
            feed = float(args)
        elif name in ("STRAIGHT_TRAVERSE", "STRAIGHT_FEED"):
            v = [float(a) for a in args.split(",")]
            end = (v[0], v[1], v[2])
            moves.append(("rapid" if name == "STRAIGHT_TRAVERSE" else "line", at, end, None, 0, feed))
            at = end
        elif name == "ARC_FEED":
            v = [float(a) for a in args.split(",")]
            end = (v[0], v[1], v[5])
            moves.append(("arc", at, end, (v[2], v[3]), int(v[4]), feed))
            at = end
        elif name == "SELECT_PLANE" and "XY" not in args:
            refusal = refusal or "a plane other than XY"
    return refusal, moves


# ---------------------------------------------------------------- one program

def measure(e, refusal, moves):
    prec = e["precision"]
    tol = 2 * prec + 1e-6
    r, side = e["radius"], e["side"]
    row = {"refused": 1 if refusal else 0, "dev": [], "side": 0, "missing": 0.0, "extra": 0.0, "depth": 0,
           "arcs": 0, "feed": 0, "rapid": 0, "note": refusal}
    if refusal and not moves:
        row["missing"] = sum(t.length() for t in e["toolpath"]) * len(e["depths"])
        return row
    top = e["top"]
    polygon = None
    if e["closed"] and side:
        polygon = [p for el in e["drawing"] for p in el.points(0.5)[:-1]]
    cuts = {}  # depth -> elements cut there
    step = max(prec * 20, 0.01)
    for kind, s, t, c, d, feed in moves:
        flat = math.hypot(t[0] - s[0], t[1] - s[1]) < 1e-9 and kind != "arc"
        if kind == "rapid":
            # Out of the stock straight up is the way out; any other rapid must stay above it.
            if t[2] < top - tol or (s[2] < top - tol and not flat):
                row["rapid"] += 1
            continue
        if flat:
            if t[2] < s[2] - 1e-9 and t[2] < top - tol and abs(feed - e["plunge"]) > 1e-6:
                row["feed"] += 1
            continue
        if max(s[2], t[2]) > top - tol:
            continue  # above the stock: cuts nothing
        depth = [z for z in e["depths"] if abs(s[2] - z) <= tol]
        if abs(s[2] - t[2]) > tol or not depth:
            row["depth"] += 1
            continue
        if abs(feed - e["feed"]) > 1e-6:
            row["feed"] += 1
        turns = 1
        el = Element(s[0], s[1], t[0], t[1], arc=(c[0], c[1], d, abs(d)) if kind == "arc" else None)
        if kind == "arc":
            match = [a for a in e["toolpath"] if a.arc and math.hypot(a.x1 - t[0], a.y1 - t[1]) <= tol
                     and math.hypot(a.x0 - s[0], a.y0 - s[1]) <= tol]
            if not any(math.hypot(a.arc[0] - c[0], a.arc[1] - c[1]) <= tol and a.arc[2] == (1 if d > 0 else -1)
                       for a in match):
                row["arcs"] += 1
        cuts.setdefault(depth[0], []).append(el)
        pts = el.points(step)
        off = 0
        for px, py in pts:
            dist, corner = nearest(e["drawing"], px, py)
            dev = dist if side == 0 else (max(0.0, r - dist) if corner else abs(dist - r))
            row["dev"].append(dev)
            if dev > tol:
                off += 1
            if polygon and (winding(polygon, px, py) != 0) != (side < 0) and dist > tol:
                row["side"] += 1
        row["extra"] += el.length() * off / len(pts)
    for z in e["depths"]:
        at = cuts.get(z, [])
        if not at:
            row["depth"] += 1
        for t in e["toolpath"]:
            pts = t.points(step)
            left = sum(1 for px, py in pts if nearest(at, px, py)[0] > tol)
            row["missing"] += t.length() * left / len(pts)
    return row


def one_program(job):
    n, post = job
    e = read_expect(os.path.join(OUT, n + ".expect"))
    base = os.path.join(OUT, "%s-%s" % (n, post))
    if os.path.exists(base + ".refused"):
        return e, measure(e, "writer: " + open(base + ".refused").read().strip(), [])
    folder = os.path.join(OUT, "home-" + n + "-" + post)
    os.makedirs(folder, exist_ok=True)
    refusal, moves = rs274_moves(base + ".ngc", folder)
    return e, measure(e, refusal, moves)


def main():
    subprocess.run([WRITER, OUT, HALF], check=True)
    names = sorted(f[:-7] for f in os.listdir(OUT) if f.endswith(".expect"))
    names = [n for n in names if HALF == "all" or half_of(n) == HALF]
    kinds = []
    for n in names:
        k = n.rsplit("-", 1)[0]
        if k not in kinds:
            kinds.append(k)
    table = {}
    notes = []
    jobs = [(n, post) for n in names for post in POSTS]
    with concurrent.futures.ProcessPoolExecutor(int(os.environ.get("JOBS", "3"))) as pool:
        rows = list(pool.map(one_program, jobs))
    for (n, post), (e, row) in zip(jobs, rows):
        table.setdefault((n.rsplit("-", 1)[0], post), []).append((n, row))
        faults = [k for k in ("side", "depth", "arcs", "feed", "rapid", "refused") if row[k]]
        if row["missing"] > 1e-3 or row["extra"] > 1e-3:
            faults.append("path")
        if faults:
            notes.append("%s %s: %s%s" % (n, post, ", ".join(faults), "; " + row["note"] if row["note"] else ""))
    print("%-9s %-4s %5s %4s %9s %9s %5s %9s %9s %5s %4s %4s %5s" % (
        "kind", "post", "cases", "ref", "max dev", "mean dev", "side", "missing", "extra", "depth", "arcs",
        "feed", "rapid"))
    total = {"cases": 0, "bad": 0, "max": 0.0}
    for k in kinds:
        for post in POSTS:
            rows = [r for _, r in table.get((k, post), [])]
            devs = [d for r in rows for d in r["dev"]]
            mx = max(devs) if devs else 0.0
            mean = sum(devs) / len(devs) if devs else 0.0
            s = lambda key: sum(r[key] for r in rows)
            print("%-9s %-4s %5d %4d %9.4f %9.5f %5d %9.3f %9.3f %5d %4d %4d %5d" % (
                k, post, len(rows), s("refused"), mx, mean, s("side"), s("missing"), s("extra"), s("depth"),
                s("arcs"), s("feed"), s("rapid")))
            total["cases"] += len(rows)
            total["max"] = max(total["max"], mx)
    bad = len(notes)
    for line in notes:
        print("  " + line)
    print("%d programs (%s half): %d right, %d with a fault; worst deviation %.4f mm" % (
        total["cases"], HALF, total["cases"] - bad, bad, total["max"]))


main()
