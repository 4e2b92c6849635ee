#!/usr/bin/env bash
# Opens, exports and reopens our own fixtures and every file in ../shared/samples (VARNELO_SAMPLES names another
# folder), compares the notes with an independent reading, and imports damaged copies of each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
samples=${VARNELO_SAMPLES:-$here/../../../shared/samples}
for tool in midicsv qpdf; do
    command -v "$tool" >/dev/null || { echo "Skipped: $tool is not installed."; exit 77; }
done
run=(python3 -B "$here/samples/run_samples.py" "${SCORETOOL:-$here/../../scripts/scoretool}" "$here/samples/fixtures")
if [[ ! -d $samples ]]; then
    "${run[@]}"
    echo "Skipped the samples: there is no folder $samples. Only our own fixtures were run."
    exit 77
fi
exec "${run[@]}" "$samples"
