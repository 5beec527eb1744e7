#!/usr/bin/env bash
# Builds the model-reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it.
# Usage: fuzz/run.sh [seconds]   (default 60). The real model files seed the corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if ! command -v clang++ > /dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends clang
fi
out=build-fuzz
mkdir -p "$out/corpus"
clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I. fuzz/mqo_fuzz.cpp platform/mqo_reader.cpp platform/mqo_mesh.cpp -o "$out/mqo_fuzz"
cp -n ../shared/fixtures/mqo/*.mqo "$out/corpus/" 2> /dev/null || true
"$out/mqo_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 "$out/corpus"
