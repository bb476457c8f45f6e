#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UBSan and runs each
# for a bounded time (ZOVIK_FUZZ_SECONDS, 60 by default), all six at once,
# starting from the committed seed corpora. The command's input target
# runs within 256 MB: whatever a file declares, reading it must not need
# more. AddressSanitizer's quarantine of freed blocks would fill that alone,
# so it is kept small there.
# Any finding fails the check; the input that caused it is printed in
# hexadecimal.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build-rel-fuzz
seconds=${ZOVIK_FUZZ_SECONDS:-60}
targets=(decode encode frontend api tuned command_input)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOVIK_SANITIZE=ON -DZOVIK_FUZZ=ON -DZOVIK_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzzer}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A pids limits
limits[command_input]=-rss_limit_mb=256
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/corpus"
  # New inputs go to the first corpus directory, so the committed seeds are
  # only read. The paths are absolute: the front-end target changes its
  # working directory before the corpora are loaded.
  sanitizer_options=${ASAN_OPTIONS:-}
  if [ -n "${limits[$target]:-}" ]; then
    sanitizer_options="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  fi
  (cd "$work/$target" && export ASAN_OPTIONS="$sanitizer_options" &&
    exec "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=1024 -timeout=10 ${limits[$target]:-} \
      -print_final_stats=1 -artifact_prefix="$work/$target/" "$work/$target/corpus" "$root/fuzz/corpus/$target" \
      >"$work/$target/log" 2>&1) &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  status=0
  wait "${pids[$target]}" || status=$?
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/$target/log")
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "fuzz $target: FINDING (status $status)"
    tail -n 60 "$work/$target/log"
    for artifact in "$work/$target"/crash-* "$work/$target"/leak-* "$work/$target"/timeout-* \
      "$work/$target"/oom-*; do
      [ -e "$artifact" ] || continue
      echo "-- $(basename "$artifact"):"
      od -A d -t x1 "$artifact" | head -n 40
    done
  else
    echo "fuzz $target: ${runs:-?} executions in ${seconds} s, no finding"
  fi
done
exit "$failed"
