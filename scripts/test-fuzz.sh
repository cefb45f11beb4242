#!/usr/bin/env bash
# Fuzzing stage: arbitrary bytes as saved VST3 state (processor and controller
# side), each followed by one processed block that must stay finite; then
# arbitrary bytes as an AAX chunk, followed by a coefficient call and one rendered
# block. Runs each libFuzzer target for a bounded time on a copy of its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
san="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -g"

cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$FUZZ_DIR" --parallel "$jobs" --target vst3_state_fuzzer aax_chunk_fuzzer

corpus="$FUZZ_DIR/state-corpus"
mkdir -p "$corpus"
cp tests/fuzz/corpus/* "$corpus/"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$FUZZ_DIR/tests/fuzz/vst3_state_fuzzer" -max_total_time="$FUZZ_SECONDS" -max_len=256 \
  -print_final_stats=1 -artifact_prefix="$FUZZ_DIR/" "$corpus"

aax_corpus="$FUZZ_DIR/aax-chunk-corpus"
mkdir -p "$aax_corpus"
cp tests/fuzz/aax-corpus/* "$aax_corpus/"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$FUZZ_DIR/tests/fuzz/aax_chunk_fuzzer" -max_total_time="$FUZZ_SECONDS" -max_len=512 \
  -print_final_stats=1 -artifact_prefix="$FUZZ_DIR/aax-" "$aax_corpus"
