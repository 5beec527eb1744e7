#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it.
# Usage: fuzz/run.sh [TARGET] [seconds]   TARGET: mqo (default), ranking, journals, files or
#   textures; seconds default 60.
#   mqo      the model reader; the real model files seed the corpus (build-fuzz/corpus)
#   ranking  the ranking file through the title, the race, the result and the merge on leaving,
#            on the tests' recording kit with its log off (build-fuzz/corpus-ranking)
#   journals any files in the journal folder beside any ranking, through a read and a store
#   files    pictures and sounds as files, through the image and WAV readers; the sample files
#            and the game's own seed the corpus
#   textures the texture names that models give, looked up beside the model
# "fuzz/run.sh 600" still runs the model reader for ten minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
target=mqo
if [ $# -gt 0 ] && ! [[ "$1" =~ ^[0-9]+$ ]]; then
  target="$1"
  shift
fi
seconds="${1:-60}"
case "$target" in
  mqo | ranking | journals | files | textures) ;;
  *)
    echo "usage: fuzz/run.sh [mqo|ranking|journals|files|textures] [seconds]" >&2
    exit 2
    ;;
esac
command -v clang++ > /dev/null || { echo "fuzz/run.sh: clang++ is missing (scripts/setup installs it)" >&2; exit 1; }
out=build-fuzz
# The game code and the target, instrumented, in a build folder of their own.
cmake -S . -B "$out" -DTESVARI_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$out" -j2 --target "tesvari_fuzz_$target" > /dev/null

case "$target" in
  mqo)
    mkdir -p "$out/corpus"
    cp -n "${TESVARI_FIXTURES:-../shared/fixtures}"/mqo/*.mqo "$out/corpus/" 2> /dev/null || true
    "$out/fuzz/tesvari_fuzz_mqo" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 "$out/corpus"
    ;;
  ranking)
    # The target works in a scratch folder of its own, so its paths are absolute.
    corpus="$PWD/$out/corpus-ranking"
    mkdir -p "$corpus"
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
    "$out/fuzz/tesvari_fuzz_ranking" -max_total_time="$seconds" -max_len=1024 -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$PWD/$out/ranking-" -print_final_stats=1 "$corpus"
    ;;
  journals)
    corpus="$PWD/$out/corpus-journals"
    mkdir -p "$corpus"
    if command -v python3 > /dev/null; then python3 fuzz/seeds.py journals "$corpus"; fi
    "$out/fuzz/tesvari_fuzz_journals" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
      -timeout=10 -artifact_prefix="$PWD/$out/journals-" -print_final_stats=1 "$corpus"
    ;;
  files)
    corpus="$PWD/$out/corpus-files"
    mkdir -p "$corpus"
    if command -v python3 > /dev/null; then python3 fuzz/seeds.py files "$corpus"; fi
    # The sample files and the game's own small ones, each behind the byte that names its kind.
    fixtures="${TESVARI_FIXTURES:-../shared/fixtures}"
    for f in "$fixtures"/png/*.png build/dataQV/s.png build/dataQV/c.png; do
      if [ -f "$f" ]; then { printf '\000'; cat "$f"; } > "$corpus/png-$(basename "$f")"; fi
    done
    for f in "$fixtures"/wav/*.wav build/dataQV/s.wav build/dataQV/inp.wav; do
      if [ -f "$f" ]; then { printf '\007'; cat "$f"; } > "$corpus/wav-$(basename "$f")"; fi
    done
    # A refused picture says so on stderr for each input: the target's own output is closed
    # (libFuzzer still reports what it finds).
    "$out/fuzz/tesvari_fuzz_files" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
      -timeout=10 -close_fd_mask=2 -artifact_prefix="$PWD/$out/files-" -print_final_stats=1 "$corpus"
    ;;
  textures)
    corpus="$PWD/$out/corpus-textures"
    mkdir -p "$corpus"
    i=0
    for name in 'wall.png' 'WALL.PNG' 'road.bmp' 'C:\models\wall.png' '../outside/secret.png' \
      '..' 'sub.png' 'fifo.png' 'away.png' 'near.png' '/etc/passwd'; do
      printf '%s' "$name" > "$corpus/seed-$i"
      i=$((i + 1))
    done
    "$out/fuzz/tesvari_fuzz_textures" -max_total_time="$seconds" -max_len=512 -rss_limit_mb=2048 \
      -timeout=10 -artifact_prefix="$PWD/$out/textures-" -print_final_stats=1 "$corpus"
    ;;
esac
