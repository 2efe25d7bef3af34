#!/usr/bin/env bash
# Installs the built VST3 and LV2 bundles for the current user: ~/.vst3 and ~/.lv2, where Linux hosts
# look. Each bundle is copied whole (its Assets folder inside) next to the old one, then swapped in with
# renames, so a host scanning meanwhile sees either the old or the new bundle, never half of one.
# Usage: scripts/install-plugins.sh [BUILD_DIR]
set -euo pipefail
build_dir=${1:-build}
artefacts="$build_dir/ZororevaVevu_artefacts/Release"

install_bundle() {
    local source=$1 target_dir=$2
    local name
    name=$(basename "$source")
    if [ ! -d "$source" ]; then
        echo "install-plugins: $source is missing; build first (make build)" >&2
        exit 1
    fi
    mkdir -p "$target_dir"
    local staged="$target_dir/.$name.new.$$" retired="$target_dir/.$name.old.$$"
    rm -rf "$staged" "$retired"
    cp -R "$source" "$staged"
    if [ -e "$target_dir/$name" ]; then
        mv "$target_dir/$name" "$retired"
    fi
    mv "$staged" "$target_dir/$name"
    rm -rf "$retired"
    echo "Installed $target_dir/$name"
}

install_bundle "$artefacts/VST3/Zororeva Vevu.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Zororeva Vevu.lv2" "$HOME/.lv2"
