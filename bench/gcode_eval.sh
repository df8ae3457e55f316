#!/usr/bin/env bash
# The evaluation set of the G-code writer (bench/gcode_eval.py): drawings no test contains, written
# with the shipped posts, read back by rs274 and held against the drawing offset by the tool, in a
# table by kind of drawing and post.
# Needs a build with RASTREL_BENCH=ON (the program gcode_eval) and rs274, which scripts/install-peers
# unpacks into a build folder.
# Usage: bench/gcode_eval.sh [build folder] [look|held|all] [peers build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-rel}
half=${2:-look}
peers=${3:-$build}
writer="$build/bench/gcode_eval"
if [ ! -x "$writer" ]; then
  echo "gcode_eval: $writer is missing; build the target gcode_eval with RASTREL_BENCH=ON" >&2
  exit 1
fi
"$root/scripts/install-peers" "$peers" >/dev/null
out="$build/gcode-eval"
rm -rf "$out"
mkdir -p "$out"
exec python3 "$root/bench/gcode_eval.py" "$writer" "$peers/peers/bin/rs274" "$out" "$half"
