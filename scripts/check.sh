#!/usr/bin/env bash
# Builds everything, checks the include layers and tonvara-cli's libraries,
# and runs the whole test suite; makes the Debian package and checks it
# unpacked (scripts/check_package.sh); then builds the whole
# suite again with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# it once more; then the runs' tests built with ThreadSanitizer (the rows
# that workers convert at once, the normalization's worker, the window's
# runs); last, 30 seconds of fuzzing per reader (tests/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/check_layers.sh
scripts/test.sh
scripts/package.sh
scripts/check_package.sh
if [[ "${TONVARA_SKIP_SANITIZE:-0}" != 1 ]]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTONVARA_SANITIZE=ON >/dev/null
  cmake --build build-asan -j"$(nproc)"
  BUILD_DIR=build-asan scripts/test.sh
fi
if [[ "${TONVARA_SKIP_TSAN:-0}" != 1 ]]; then
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONVARA_TSAN=ON >/dev/null
  cmake --build build-tsan -j"$(nproc)" --target runs_tests
  TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp" QT_QPA_PLATFORM=offscreen \
    TONVARA_AUDIO_OUTPUT=null XDG_CONFIG_HOME="$(mktemp -d)" \
    build-tsan/bin/runs_tests --gtest_filter='ParallelRun*:NormalizationRun*:WindowRunsTest.*'
fi
if [[ "${TONVARA_SKIP_FUZZ:-0}" != 1 ]]; then
  tests/fuzz/run.sh 30
fi
