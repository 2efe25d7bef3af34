#!/usr/bin/env bash
# Lists the tests of a build that would reach whatever X server DISPLAY (or :0) names, and fails if there is
# one. JUCE connects to that server as it starts and Xlib ends the program when the server goes away, so a
# test must run on its own display (the "display" label) or be given a DISPLAY that names no server.
# Usage: check-test-displays.sh BUILD_DIR
set -euo pipefail
build_dir="$1"
ctest --test-dir "$build_dir" --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
def own_display(test):
    for p in test.get("properties", []):
        values = p["value"] if isinstance(p["value"], list) else [p["value"]]
        if p["name"] == "LABELS" and "display" in values:
            return True
        if p["name"] in ("ENVIRONMENT", "ENVIRONMENT_MODIFICATION") and any(
                v.startswith("DISPLAY=") for v in values):
            return True
    return False
open_tests = [t["name"] for t in tests if not own_display(t)]
for name in open_tests:
    print(name)
if open_tests:
    sys.exit(f"{len(open_tests)} test(s) would use the X server that DISPLAY or :0 names: give them DISPLAY or a private display")
print(f"Every one of the {len(tests)} tests runs on its own display or on none")
'
