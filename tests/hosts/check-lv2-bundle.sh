#!/usr/bin/env bash
# The LV2 bundle as tools outside JUCE see it: lilv lists it and its ports, and its Turtle files are
# valid against the LV2 standard's own vocabularies. Usage: check-lv2-bundle.sh BUNDLE URI EMAIL
set -euo pipefail
bundle=$(realpath "$1")
uri=$2
email=$3
status=0

# Only the bundle under test (an installed copy in ~/.lv2 would be listed instead) and the core
# vocabulary, which defines the plug-in classes.
path=$(mktemp -d)
trap 'rm -rf "$path"' EXIT
ln -s "$bundle" "$(dpkg -L lv2-dev | grep -m1 '/core\.lv2$')" "$path/"
export LV2_PATH="$path"

if grep -qxF "$uri" <<<"$(lv2ls)"; then
    echo "PASS  lv2ls lists $uri"
else
    echo "FAIL  lv2ls does not list $uri"
    status=1
fi

info=$(lv2info "$uri" 2>&1) || true
for expected in "Zororeva Vevu" "Class:             Compressor" "Author:            Vazazoru Audio" \
    "Author Email:      mailto:$email" "lv2core#AudioPort" "lv2core#InputPort" "lv2core#OutputPort" \
    "atom#AtomPort"; do
    if ! grep -qF "$expected" <<<"$info"; then
        echo "FAIL  lv2info shows no \"$expected\""
        status=1
    fi
done
if grep -q "^[[:space:]]*Author Email:.*file:" <<<"$info"; then
    echo "FAIL  lv2info takes a file for the author's e-mail address: $(grep "Author Email" <<<"$info")"
    status=1
fi
# The factory presets, from manifest.ttl: one name per line after "Presets:", the first on the next line.
presets=$(sed -n '/^[[:space:]]*Presets:/,/^[[:space:]]*$/p' <<<"$info" | grep -vc "Presets:\|^[[:space:]]*$" || true)
if [ "$presets" -ne 14 ]; then
    echo "FAIL  lv2info lists $presets presets, not 14"
    status=1
fi
# Ardour offers a preset as a factory preset when it has a comment, and as the user's own otherwise.
commented=$(grep -c "^[[:space:]]*rdfs:comment" <(sed -n '/a pset:Preset/,/\.$/p' "$bundle/manifest.ttl") || true)
if [ "$commented" -ne 14 ]; then
    echo "FAIL  $commented of the 14 presets have a comment, which makes them factory presets"
    status=1
fi
ports=$(grep -c "Port [0-9]*:" <<<"$info" || true)
[ $status -eq 0 ] && echo "PASS  lv2info describes the plug-in with $ports ports and $presets presets"

# Against every vocabulary of the LV2 standard (lv2-dev, its examples left out), which on their own
# validate without an error.
mapfile -t spec_files < <(dpkg -L lv2-dev | grep '\.ttl$' | grep -v '/eg-')
report=$(sord_validate "${spec_files[@]}" "$bundle"/*.ttl 2>&1 || true)

# One record per complaint: "error: MESSAGE | SUBJECT | PREDICATE | OBJECT".
records=$(awk '/^error:/ { if (r != "") print r; r = $0; next }
               /^Found / { next }
               NF > 0 { r = r " | " $1 }
               END { if (r != "") print r }' <<<"$report")

# JUCE describes its switch parameters with lv2:portProperty lv2:toggled and lv2:enumeration, a property
# the vocabulary defines for ports only; hosts, JUCE's among them, read it on parameters to show them as
# switches, so the bundle keeps it (cmake/Lv2Bundle.cmake corrects everything else).
known="^error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port> \| ${uri}:[A-Za-z]+ \| "
known+="http://lv2plug.in/ns/lv2core#portProperty \| http://lv2plug.in/ns/lv2core#(toggled|enumeration)$"
left=$(grep -vE "$known" <<<"$records" || true)
filtered=$(grep -cE "$known" <<<"$records" || true)

if [ -z "$left" ] && grep -q "^Found 0 errors\|^Found $filtered errors" <<<"$report"; then
    echo "PASS  sord_validate: the bundle's Turtle files are valid ($filtered known complaints about" \
        "lv2:portProperty on switch parameters left as hosts read them)"
else
    echo "FAIL  sord_validate:"
    echo "${left:-$report}" | head -20
    status=1
fi
exit $status
