#!/usr/bin/env bash
# The LV2 bundle as tools outside JUCE see it: lilv lists it and its ports, and its Turtle files are
# valid against the LV2 specification's own vocabularies. Usage: check-lv2-bundle.sh BUNDLE URI
set -euo pipefail
bundle=$1
uri=$2
status=0

# Only the bundle under test: an installed copy in ~/.lv2 would be listed instead.
export LV2_PATH="$(dirname "$bundle")"

if grep -qxF "$uri" <<<"$(lv2ls)"; then
    echo "PASS  lv2ls lists $uri"
else
    echo "FAIL  lv2ls does not list $uri"
    status=1
fi

info=$(lv2info "$uri" 2>&1) || true
for expected in "Zororeva Vevu" "lv2core#AudioPort" "lv2core#InputPort" "lv2core#OutputPort" "atom#AtomPort"; do
    if ! grep -q "$expected" <<<"$info"; then
        echo "FAIL  lv2info shows no \"$expected\""
        status=1
    fi
done
ports=$(grep -c "Port [0-9]*:" <<<"$info" || true)
[ $status -eq 0 ] && echo "PASS  lv2info describes the plug-in with $ports ports"

# The specification's files alone already draw complaints (they use vocabularies such as DOAP that they
# do not define); only what the bundle adds to those counts.
mapfile -t spec_files < <(dpkg -L lv2-dev | grep '\.ttl$' | grep -v '/eg-')
baseline=$(sord_validate "${spec_files[@]}" 2>&1 | grep -i "error" | sort -u || true)
with_bundle=$(sord_validate "${spec_files[@]}" "$bundle"/*.ttl 2>&1 | grep -i "error" | sort -u || true)
added=$(comm -13 <(echo "$baseline") <(echo "$with_bundle") | grep -v "^Found" || true)
if [ -z "$added" ]; then
    echo "PASS  sord_validate: the bundle's Turtle files add no error to the LV2 specification's own"
else
    echo "FAIL  sord_validate:"
    echo "$added" | grep -v "^Found" | head -20
    status=1
fi
exit $status
