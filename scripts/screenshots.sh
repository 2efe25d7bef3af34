#!/usr/bin/env bash
# Writes PNG pictures of the editor into BUILD_DIR/screenshots: the front panel, the settings
# panel, the update banner, the front panel with the meters on under programme material and the
# editor at 200 %, each with the assets and (where a private mount namespace is available) with
# every asset missing. Usage: scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
tool="$build_dir/zororeva-vevu-screenshots"
output="$build_dir/screenshots"

cmake --build "$build_dir" --target zororeva-vevu-screenshots >/dev/null
mkdir -p "$output"

# Away from the source tree, so the working directory offers no assets of its own; no update
# service is asked, and the user's own editor preferences stay out of it.
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"
export ZORO_UPDATE_SERVERS=http://127.0.0.1:9
export HOME="$workdir/home"

display=()
if [ -z "${DISPLAY:-}" ]; then
    display=(xvfb-run -a)
fi

"${display[@]}" "$tool" "$output"

# The assets are read once per process, so the pictures without them come from a second process
# that sees the source tree's asset folder empty.
namespace=(unshare --mount)
[ "$(id -u)" -ne 0 ] && namespace=(unshare --user --map-root-user --mount)
if "${namespace[@]}" true 2>/dev/null; then
    empty="$workdir/no-assets"
    mkdir "$empty"
    "${namespace[@]}" sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' \
        "$empty" "$source_dir/Assets" "${display[@]}" "$tool" "$output" no-assets-
else
    echo "screenshots: no private mount namespace here; skipped the pictures without assets" >&2
fi
