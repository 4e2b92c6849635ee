# Sourced by the scripts that write films through a test program and check them with the stock player:
#   source "$(dirname "$0")/video_films/setup.bash" PROGRAM
# builds PROGRAM and the components (unless VARNELO_NO_BUILD is set), and gives root, preset, a scratch folder dir
# that goes at exit, the film length seconds, and fail, which counts failures.
set -euo pipefail
command -v ffmpeg >/dev/null || exit 77
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
preset=${VARNELO_PRESET:-checked}
[[ -n ${VARNELO_NO_BUILD:-} ]] || "$root/scripts/build" "$preset" "$1" components
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
seconds=4

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
