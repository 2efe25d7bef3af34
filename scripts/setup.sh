#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and benchmarking need.
# Does nothing when everything is present. Usage: scripts/setup.sh [build|test|bench|sanitize|all]
set -euo pipefail

# Configuring the tree also finds GoogleTest, Google Benchmark and Xlib, for the tests and benchmarks in it.
build_packages=(
    cmake g++ make pkg-config ccache juce-modules-source libjack-jackd2-dev
    libcurl4-gnutls-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libebur128-dev
    fonts-league-mono fonts-manrope libgtest-dev libbenchmark-dev libx11-dev
)
# clang 22 builds the RealtimeSanitizer test (tests/rtsan), which the build leaves out without it.
test_packages=(
    xvfb xauth twm xdotool jackd2 lilv-utils lv2-dev sordi jalv python3 clang-format-14
    clang-22 libclang-rt-22-dev
    ardour
)
bench_packages=(
    lsp-plugins-lv2 calf-plugins x42-plugins zam-plugins x11-utils
)
sanitize_packages=(
    clang-14 libclang-rt-14-dev
)

case "${1:-test}" in
    build) wanted=("${build_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
    bench) wanted=("${build_packages[@]}" "${bench_packages[@]}") ;;
    sanitize) wanted=("${build_packages[@]}" "${test_packages[@]}" "${sanitize_packages[@]}") ;;
    all) wanted=("${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}" "${sanitize_packages[@]}") ;;
    *) echo "setup.sh: unknown set '$1' (use build, test, bench, sanitize or all)" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
