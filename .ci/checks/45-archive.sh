#!/usr/bin/env bash
# The installed static library holds no two members of the same name: `ar x`
# keeps only the last of them, so whoever takes the archive apart (to link
# its objects into a library of their own, say) loses the others. Checks
# the archive of the release build that tools/test.sh made in build/, or
# the archive named.
set -euo pipefail
cd "$(dirname "$0")/../.."
archive=${1:-build/lib/libzovik.a}
[ -f "$archive" ] || { echo "no static library at $archive: run tools/test.sh first"; exit 1; }
twice=$(ar t "$archive" | sort | uniq -d)
if [ -n "$twice" ]; then
  echo "$archive holds more than one member named:" $twice
  exit 1
fi
echo "$archive: $(ar t "$archive" | wc -l) members, no two of one name"
