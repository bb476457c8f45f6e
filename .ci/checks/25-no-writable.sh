#!/usr/bin/env bash
# The core's archives hold no writable object: no variable of the codec in
# .data or .bss (nor thread-local ones), and no guard variable of a
# function-local static, which would be such a variable. Constants with
# pointers in them sit in .data.rel.ro, read-only once loaded, and are
# fine; so are the compiler's own DW.ref.* words (where each object finds
# the exception personality routine).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}  # the release build that tools/test.sh made

archives=()
for layer in common transform wave coding codec; do
  for archive in "$build/$layer"/*.a; do
    [ -e "$archive" ] && archives+=("$archive")
  done
done
[ "${#archives[@]}" -gt 0 ] || { echo "no archives of the core under $build"; exit 1; }

# objdump -t: one line a symbol, its address, flags, section, size and
# name; the section is the first field after the address that starts with
# a dot or is *COM*. Section symbols (named after their section) are no
# objects.
writable=$(for archive in "${archives[@]}"; do
  objdump -t "$archive" | awk -v archive="$archive" '
    /^[0-9a-f]+ / {
      section = ""
      for (i = 2; i < NF; ++i) if ($i ~ /^\./ || $i == "*COM*") { section = $i; break }
      name = $NF
      if (section == "" || name == section || name ~ /^DW\.ref\./) next
      if ((section ~ /^\.(data|bss|tdata|tbss)/ && section !~ /^\.data\.rel\.ro/) || section == "*COM*")
        print archive ": " section ": " name
    }'
done | c++filt)

if [ -n "$writable" ]; then
  echo "writable objects in the core's archives:"
  echo "$writable"
  exit 1
fi
echo "no writable object in ${#archives[@]} archives of the core"
