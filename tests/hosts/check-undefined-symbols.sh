#!/usr/bin/env bash
# The VST3 and LV2 modules link even with undefined symbols and then fail to load in a host: resolve
# every symbol now, as the loader would. Usage: check-undefined-symbols.sh MODULE...
set -euo pipefail
status=0
for module in "$@"; do
    if undefined=$(ldd -r "$module" 2>&1 | grep -E "undefined symbol|not found"); then
        echo "FAIL  $(basename "$module"): $undefined"
        status=1
    else
        echo "PASS  $(basename "$module"): every symbol resolves"
    fi
done
exit $status
