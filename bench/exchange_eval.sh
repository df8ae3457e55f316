#!/usr/bin/env bash
# The evaluation set of the DXF and SVG readers (bench/exchange_eval.py): files no test contains,
# read by our import and by a reference reader, and a table of where they agree.
# Needs a build with RASTREL_BENCH=ON (the reader program exchange_read), ezdxf unpacked by
# scripts/install-peers into a build folder, and rsvg-convert.
# Usage: bench/exchange_eval.sh [build folder] [look|held|all] [peers build folder]
# EXCHANGE_EVAL_BEFORE=<another build>/bench/exchange_read also marks the files whose drawing saves
# other bytes than that build's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-rel}
half=${2:-look}
peers=${3:-$build}
reader="$build/bench/exchange_read"
if [ ! -x "$reader" ]; then
  echo "exchange_eval: $reader is missing; build the target exchange_read with RASTREL_BENCH=ON" >&2
  exit 1
fi
"$root/scripts/install-peers" "$peers" >/dev/null
command -v rsvg-convert >/dev/null || { echo "exchange_eval: rsvg-convert (librsvg2-bin) is missing" >&2; exit 1; }
out="$build/exchange-eval"
mkdir -p "$out"
PYTHONPATH="$peers/peers/python/usr/lib/python3/dist-packages${PYTHONPATH:+:$PYTHONPATH}" \
  exec python3 "$root/bench/exchange_eval.py" "$reader" "$out" "$half"
