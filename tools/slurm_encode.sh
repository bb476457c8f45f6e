#!/bin/sh
# Encodes a very large archive on a Slurm cluster: each task of a job array
# encodes its share of a list of files, one name per line, each output
# beside its input on the file system the nodes share. A task that ends
# early (a node lost, the time limit) costs only a re-run: outputs appear
# only when whole, and --skip-existing passes over the ones already there.
# Every task keeps a record of its files, one JSON object per line.
#
#   find /archive -name '*.wav' >list
#   sbatch --array=0-99 tools/slurm_encode.sh list reports
#   sbatch --array=0-99 tools/slurm_encode.sh list reports   # after a failure: only what is missing
#
# Further arguments go to `zovik encode` (--best, -w 128, ...). ZOVIK names
# the program when it is not the `zovik` on the nodes' PATH.
#SBATCH --job-name=zovik-encode
#SBATCH --cpus-per-task=4
#SBATCH --output=zovik-encode-%A_%a.log
set -eu
[ $# -ge 2 ] || { echo "usage: sbatch --array=0-N tools/slurm_encode.sh LIST REPORT_DIR [zovik encode options]" >&2; exit 2; }
list=$1
reports=$2
shift 2
task=${SLURM_ARRAY_TASK_ID:?run it as a job array: sbatch --array=0-N}
first=${SLURM_ARRAY_TASK_MIN:-0}
tasks=${SLURM_ARRAY_TASK_COUNT:?run it as a job array: sbatch --array=0-N}
mkdir -p "$reports"
# Every tasks-th name, so that each task gets long and short recordings
# alike wherever they stand in the list.
share=$(mktemp)
trap 'rm -f "$share"' EXIT
awk -v tasks="$tasks" -v index_="$((task - first))" '(NR - 1) % tasks == index_' "$list" >"$share"
"${ZOVIK:-zovik}" encode -q -j "${SLURM_CPUS_PER_TASK:-1}" --skip-existing --files-from "$share" \
  --report "$reports/task-$task.jsonl" "$@"
