#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it.
# Usage: fuzz/run.sh [TARGET] [seconds]   TARGET: mqo (default) or ranking; seconds default 60.
#   mqo      the model reader; the real model files seed the corpus (build-fuzz/corpus)
#   ranking  the ranking file through the title, the race, the result and the merge on leaving,
#            against a kit that does nothing (build-fuzz/corpus-ranking)
# "fuzz/run.sh 600" still runs the model reader for ten minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
target=mqo
if [ $# -gt 0 ] && ! [[ "$1" =~ ^[0-9]+$ ]]; then
  target="$1"
  shift
fi
seconds="${1:-60}"
if ! command -v clang++ > /dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends clang
fi
out=build-fuzz
common=(-std=c++17 -O1 -g -fno-sanitize-recover=undefined -I.)
flags=("${common[@]}" -fsanitize=fuzzer,address,undefined)

case "$target" in
  mqo)
    mkdir -p "$out/corpus"
    clang++ "${flags[@]}" fuzz/mqo_fuzz.cpp platform/mqo_reader.cpp platform/mqo_mesh.cpp \
      -o "$out/mqo_fuzz"
    cp -n ../shared/fixtures/mqo/*.mqo "$out/corpus/" 2> /dev/null || true
    "$out/mqo_fuzz" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 "$out/corpus"
    ;;
  ranking)
    # The target works in a scratch folder of its own, so its paths are absolute.
    corpus="$PWD/$out/corpus-ranking"
    mkdir -p "$corpus" "$out/obj-ranking"
    rm -f "$out"/obj-ranking/*.o
    # The game code as the game links it, without its two programs' main files.
    sources=(app/*.cpp screens/*.cpp race/*.cpp ranking/*.cpp platform/kit.cpp platform/files.cpp)
    objects=()
    for src in "${sources[@]}"; do
      case "$src" in app/main.cpp | app/replay_main.cpp) continue ;; esac
      obj="$out/obj-ranking/$(echo "$src" | tr / _).o"
      objects+=("$obj")
      clang++ "${common[@]}" -fsanitize=fuzzer-no-link,address,undefined -c "$src" -o "$obj" &
      # Two compilers at a time at most.
      [ "$(jobs -rp | wc -l)" -lt 2 ] || wait -n
    done
    wait
    clang++ "${flags[@]}" fuzz/ranking_fuzz.cpp "${objects[@]}" -o "$out/ranking_fuzz"
    # Seeds: flags, code, time, then the file: thirty empty places, a few entries, damaged
    # values, one byte short and one byte long.
    if command -v python3 > /dev/null; then
      python3 - "$corpus" << 'EOF'
import math, os, struct, sys
out = sys.argv[1]
def block(times, codes):
    t = list(times) + [99999.0] * (30 - len(times)) + [0.0] * 30
    c = list(codes) + [30] * (30 - len(codes)) + [0] * 30
    return struct.pack("<60d", *t) + struct.pack("<60i", *c)
seeds = {
    "empty": block([], []),
    "five": block([40.5, 41.5, 50.0, 60.25, 70.0], [2, 2, 1, 26, 3]),
    "full": block([30.0 + i for i in range(30)], [1 + i % 26 for i in range(30)]),
    "damaged": block([math.nan, -5.0, math.inf, -math.inf, 1e308], [-1, 0, 27, 30, 2**31 - 1]),
}
for name, data in seeds.items():
    for flags in (0, 1, 3, 9):
        head = bytes([flags, 1, 0x10, 0x17])  # code B, 59.04 s
        for tail, cut in (("", data), ("_short", data[:719]), ("_long", data + b"\x01")):
            with open(os.path.join(out, f"{name}{tail}_{flags}"), "wb") as f:
                f.write(head + cut)
EOF
    fi
    "$out/ranking_fuzz" -max_total_time="$seconds" -max_len=1024 -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$PWD/$out/ranking-" -print_final_stats=1 "$corpus"
    ;;
  *)
    echo "usage: fuzz/run.sh [mqo|ranking] [seconds]" >&2
    exit 2
    ;;
esac
