#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release build (unit, headless
# soak, real windows under Xvfb, benchmark smoke run), the same tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, short fuzzing runs, and valgrind.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

./scripts/install-deps.sh --test
jobs=$(nproc)
stage() { printf '\n=== %s\n' "$*"; }

stage "release build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATTERNBED_WERROR=ON -DPATTERNBED_TESTS=ON \
  -DPATTERNBED_BENCH=ON -DPATTERNBED_TEST_DIRS= >/dev/null
cmake --build build -j "$jobs"

stage "tests"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ -x build/bench/patternbed-bench ]; then
  stage "benchmark smoke run (figures in the README come from longer runs)"
  build/bench/patternbed-bench --benchmark_min_time=0.05
fi

stage "sanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPATTERNBED_WERROR=ON -DPATTERNBED_TESTS=ON \
  -DPATTERNBED_SANITIZE=ON -DPATTERNBED_TEST_DIRS= >/dev/null
cmake --build build-asan -j "$jobs"

stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
PATTERNBED_SOAK_FRAMES=${PATTERNBED_SOAK_FRAMES_SANITIZED:-20000} \
  PATTERNBED_NOIZ2SA_FRAMES=${PATTERNBED_NOIZ2SA_FRAMES_SANITIZED:-600} \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

stage "fuzzing (short runs; see the README for long ones)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATTERNBED_WERROR=ON \
  -DPATTERNBED_TESTS=OFF -DPATTERNBED_SANITIZE=ON -DPATTERNBED_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
# The BulletML target starts from Debian's noiz2sa barrages, with a dictionary of the language.
mkdir -p build-fuzz/seeds/bulletml
cp /usr/share/games/noiz2sa/*/*.xml build-fuzz/seeds/bulletml/
for target in png text bulletml key_log; do
  corpus=$(mktemp -d)
  seeds=()
  [ -d "fuzz/seeds/$target" ] && seeds=("fuzz/seeds/$target")
  [ -d "build-fuzz/seeds/$target" ] && seeds+=("build-fuzz/seeds/$target")
  dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=("-dict=fuzz/$target.dict")
  status=0
  "build-fuzz/fuzz/${target}_fuzz" -max_total_time="${PATTERNBED_FUZZ_SECONDS:-30}" -max_len=4096 \
    "${dictionary[@]}" -print_final_stats=1 "$corpus" "${seeds[@]}" >"$corpus.log" 2>&1 || status=$?
  grep -E '^stat::number_of_executed_units|ERROR|SUMMARY' "$corpus.log" | sed "s/^/${target}_fuzz: /" || true
  [ "$status" -eq 0 ] || tail -50 "$corpus.log"
  rm -rf "$corpus" "$corpus.log"
  [ "$status" -eq 0 ]
done
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

stage "valgrind"
for binary in core/frame_loop_test core/controls_test core/bullet_test sheet/sheet_tests text/text_tests; do
  valgrind --error-exitcode=1 --quiet "build/tests/$binary" --gtest_brief=1 >/dev/null
  echo "valgrind clean: $binary"
done
# valgrind cannot start a program that loads Debian's FFmpeg on some processors (libhwy, below
# libavcodec, times itself with rdtscp at load, which valgrind 3.19 does not decode), so the real
# program runs under it from a build that is the same but for the MP4 writer.
cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATTERNBED_WERROR=ON -DPATTERNBED_TESTS=OFF \
  -DPATTERNBED_MP4=OFF >/dev/null
cmake --build build-valgrind -j "$jobs" --target patternbed
PATTERNBED_BIN="$root/build-valgrind/patternbed" PATTERNBED_ASSETS="$root/assets" python3 tests/window/valgrind_run.py

stage "all tests passed"
