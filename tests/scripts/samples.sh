#!/usr/bin/env bash
# Opens, exports and reopens every file in ../shared/samples, and compares the notes with an independent reading.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
samples=$here/../../../shared/samples
if [[ ! -d $samples ]]; then
    echo "Skipped: there is no folder ../shared/samples."
    exit 77
fi
for tool in midicsv qpdf; do
    command -v "$tool" >/dev/null || { echo "Skipped: $tool is not installed."; exit 77; }
done
exec python3 -B "$here/samples/run_samples.py" "${SCORETOOL:-$here/../../scripts/scoretool}" "$samples"
