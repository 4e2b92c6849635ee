#!/usr/bin/env bash
# Reads score files with a reader written from docs/file-format.md alone, and opens files of the older format.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 -B "$here/file_format/check_file_format.py" "${SCORETOOL:-$here/../../scripts/scoretool}" \
    "$here/../../../shared/samples"
