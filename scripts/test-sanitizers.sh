#!/usr/bin/env bash
# Builds the libraries, programs and tests again in a second folder with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the suite there.
# docs/ci.md says what CI runs and why leak detection is off.
#
#   bash scripts/test-sanitizers.sh            # everything, every test program (CI)
#   bash scripts/test-sanitizers.sh --exposed  # only the test programs of the
#                                              # libraries that read outside input,
#                                              # a quicker check after a change there
#
# SAN_BUILD_DIR (default build-san) names the folder; VOKE_WERROR=ON makes
# the project's warnings errors, as CI does; JOBS (default: every core) limits
# the build and the tests on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
BUILD_DIR=${SAN_BUILD_DIR:-build-san}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOKE_SANITIZE=ON \
  -DVOKE_WERROR="${VOKE_WERROR:-OFF}" >/dev/null

targets=()
tests=()
if [ "${1:-}" = "--exposed" ]; then
  # What reads the wire, SQL text, files and registry input from outside.
  targets=(test_common test_engine test_soap test_remote test_dataset test_registries)
  tests=(-R "^($(
    IFS='|'
    echo "${targets[*]}"
  ))(_.*)?$")
fi
if ((${#targets[@]})); then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"
else
  cmake --build "$BUILD_DIR" -j "$JOBS"
fi

# Qt keeps allocations for the life of the process (plugins, fonts, the
# offscreen platform): leak reports would be theirs, so leaks are not
# checked. Any other finding stops the program with its report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD_DIR"
# The server's front is tested under loads it makes itself (floods, slow
# readers, a full budget) against deadlines of a few seconds: it runs alone,
# after the others, so that eight sanitized programs beside it do not stretch
# those seconds.
alone='^test_soap$'
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS" "${tests[@]}" -E "$alone"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -R "$alone"
