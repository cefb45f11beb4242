#!/usr/bin/env bash
# Thread-sanitizer stage: the VST3 plug-in object processes blocks on one thread
# while another stores controller values and saves and restores state, or runs
# the editor (timer ticks, a drag, a preset choice); the AAX module renders on
# one thread while the stand-in host sends batches, idles and restores chunks on
# another; the custom views' block queue carries a million elements from one
# thread to another; eight threads get the built module's factory and create
# instances at once, and the module's objects are destroyed clean at exit; eight
# threads of fresh processes load and enter the module at once. Any report fails
# the stage.
set -euo pipefail
cd "$(dirname "$0")/.."

TSAN_DIR=${TSAN_DIR:-build-tsan}
jobs=${JOBS:-$(nproc)}
tsan="-fsanitize=thread -g -fno-omit-frame-pointer"

cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$TSAN_DIR" --parallel "$jobs" --target vst3_threads_tests tarvik_queue_threads_tests \
  aax_threads_tests aax_layer_tests vst3_module_threads_tests

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
"$TSAN_DIR/tests/vst3/vst3_threads_tests"
"$TSAN_DIR/tests/vst3/vst3_module_threads_tests"
"$TSAN_DIR/tests/editor/tarvik_queue_threads_tests"
"$TSAN_DIR/tests/aax/aax_threads_tests"
"$TSAN_DIR/tests/aax/aax_layer_tests" --gtest_filter='AaxQueue.*'
