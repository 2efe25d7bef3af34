#!/usr/bin/env bash
# The validator is a host of its own: it may know the product's tables (header only), but no code of the
# product may be linked into it, or it would test itself rather than the plug-in modules it loads.
# Usage: check-links-no-product.sh VALIDATOR
set -euo pipefail
validator="$1"
linked=$(nm -C --defined-only "$validator" |
    awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
    grep -E '^(ZororevaVevu|zoro::)' | grep -vE '^zoro::(test::|k[A-Z])' || true)
if [ -n "$linked" ]; then
    echo "FAIL  the validator links product code:"
    echo "$linked" | head -20
    exit 1
fi
echo "PASS  the validator links no product code ($(nm --defined-only "$validator" | wc -l) symbols)"
