#!/usr/bin/env bash
# The memory of the bulged-polyline import beside ezdxf's for the same file, in one run: the
# process peak of bench_dxf's BM_ImportBulgedOverPlain and of ezdxf reading the file (the text
# of bench/BulgedPolylines.h, 100,000 polylines), each RUNS times, interleaved; prints every
# figure, the medians and their ratio. ezdxf is the one scripts/install-peers puts into
# <build folder>/peers/python.
# Usage: bench/bulged_peer.sh <release build folder> <build folder with the peers> [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
peers=$(cd "$2" && pwd)/peers/python/usr/lib/python3/dist-packages
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same text as BulgedPolylinesDxf(100000).
python3 - "$work/bulged.dxf" <<'EOF'
import math, sys
out = ["  0\nSECTION\n  2\nENTITIES\n"]
for i in range(100000):
    x0 = (i % 1000) * 1.5 + 0 * 0.25 + (i // 1000) * 1e-3
    y0 = (i % 1000) * 1.5 + 1 * 0.25 + (i // 1000) * 1e-3
    out.append("  0\nLWPOLYLINE\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n8\n 70\n1\n")
    for k in range(8):
        a = k * 0.785398163397448
        out.append(" 10\n%.6f\n 20\n%.6f\n 42\n0.25\n" % (x0 + math.cos(a), y0 + math.sin(a)))
out.append("  0\nENDSEC\n  0\nEOF\n")
open(sys.argv[1], "w").write("".join(out))
EOF

ours=() peer=()
for ((i = 0; i < runs; ++i)); do
  o=$("$build/bench/bench_dxf" --benchmark_filter=BM_ImportBulgedOverPlain --benchmark_format=json |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["benchmarks"][0]["peak_MB"])')
  p=$(PYTHONPATH="$peers" python3 -c '
import resource, sys, ezdxf
ezdxf.readfile(sys.argv[1])
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024)' "$work/bulged.dxf")
  echo "run $((i + 1)): bench_dxf peak $o MB, ezdxf peak $p MB"
  ours+=("$o") peer+=("$p")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mo=$(median "${ours[@]}") mp=$(median "${peer[@]}")
awk -v o="$mo" -v p="$mp" -v n="$runs" \
  'BEGIN { printf "medians of %d: bench_dxf %.1f MB, ezdxf %.1f MB, ratio %.2f (goal: at most 1.5)\n", n, o, p, o / p }'
