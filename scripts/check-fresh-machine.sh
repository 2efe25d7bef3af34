#!/usr/bin/env bash
# Proves the README's promise on a machine with nothing installed by hand: makes a minimal Debian 12
# (debootstrap --variant=minbase plus make and git) from the mirror this machine's apt uses, clones this
# repository into it and runs the README's test command there (or the command given), as root in a
# chroot. Fails when a test fails, is skipped or does not run.
#
# The bare system is made once and kept in ZORO_FRESH_MACHINE_CACHE (/var/cache/zororeva-vevu/fresh-machine),
# with the package files apt downloads (only the downloads: every run installs into a new copy). The
# host's ccache folder is lent to the chroot unless CCACHE_DISABLE=1. Every process left in the chroot
# is stopped and every mount undone on exit, also after a failure or an interrupt.
#
# Usage: scripts/check-fresh-machine.sh [COMMAND [ARGUMENTS...]]   (default: make test)
# Exit status: the command's, 1 for a skipped or missing test, 69 when no fresh machine can be made
# here (not root, no debootstrap, no Debian 12 mirror in apt's sources, the mirror unreachable).
set -euo pipefail
me=check-fresh-machine
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cache=${ZORO_FRESH_MACHINE_CACHE:-/var/cache/zororeva-vevu/fresh-machine}
suite=bookworm
command=("$@")
[ ${#command[@]} -gt 0 ] || command=(make test)

say() { echo "$me: $*" >&2; }
unavailable() {
    say "CANNOT MAKE A FRESH MACHINE HERE: $*"
    exit 69
}

# Lines "URI SUITE" of every Debian 12 source in apt's lists, one-line and deb822 format alike.
apt_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] && sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\)[[:space:]]\+\([^[:space:]]\+\).*/\2 \3/p' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && awk '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && enabled != "no")
                    for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s]
                types = ""; enabled = ""; nu = 0; ns = 0
            }
            /^[[:space:]]*$/ { flush(); next }
            /^#/ { next }
            { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
            key == "types" { types = $0 }
            key == "enabled" { enabled = tolower($0) }
            key == "uris" { nu = split($0, uris, " ") }
            key == "suites" { ns = split($0, suites, " ") }
            END { flush() }' "$file"
    done | awk -v suite="$suite" '$2 == suite || $2 == suite "-updates" || $2 == suite "-security"' | sort -u
}

[ "$(id -u)" -eq 0 ] || unavailable "it needs root (debootstrap, chroot and mounts)"
command -v debootstrap >/dev/null || unavailable "debootstrap is not installed (apt-get install debootstrap)"
sources=$(apt_sources)
mirror=$(awk -v suite="$suite" '$2 == suite { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || unavailable "apt's sources name no Debian 12 ($suite) mirror"

# The bare system, made once per set of sources: minbase, make and git, apt reading the same sources as
# this machine and reaching them with this machine's acquire settings (proxies, date checks).
reach=$(apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|(https?|ftp)::Proxy)' || true)
template_key=$(printf '%s\n' "$sources" "$reach" | sha256sum | cut -c1-16)
template="$cache/template-$suite-$template_key"
if [ ! -d "$template" ]; then
    say "making the bare Debian 12 system from $mirror (once; kept in $template)"
    mkdir -p "$cache"
    partial=$(mktemp -d "$cache/partial.XXXXXX")
    start=$SECONDS
    if ! debootstrap --variant=minbase --include=make,git "$suite" "$partial" "$mirror" >"$partial.log" 2>&1; then
        tail -n 5 "$partial.log" >&2
        rm -rf --one-file-system "$partial" "$partial.log"
        unavailable "debootstrap from $mirror failed"
    fi
    chmod 755 "$partial"
    awk '{ print "deb", $1, $2, "main" }' <<<"$sources" >"$partial/etc/apt/sources.list"
    echo "$reach" >"$partial/etc/apt/apt.conf.d/01reach-mirror"
    rm -f "$partial.log"
    # Another check may have finished one meanwhile: then that one is kept.
    mv -T "$partial" "$template" 2>/dev/null || rm -rf --one-file-system "$partial"
    say "bare system made in $((SECONDS - start)) s"
fi
mkdir -p "$cache/apt-archives"

root=$(mktemp -d /var/tmp/zororeva-vevu-fresh.XXXXXX)
# Processes whose root directory is the chroot (also those in private mount namespaces made inside it).
chroot_processes() {
    local link pid
    for link in /proc/[0-9]*/root; do
        pid=${link#/proc/}
        pid=${pid%/root}
        [ "$pid" != $$ ] && [ "$(readlink "$link" 2>/dev/null)" = "$root" ] && echo "$pid"
    done
    return 0
}
# Mount points at or under the chroot, the latest first.
chroot_mounts() { awk -v root="$root" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo | tac; }
cleaned=
tail_pid=
cleanup() {
    local status=$? pids attempt mount
    [ -n "$cleaned" ] && return
    cleaned=1
    # Every step is tried whatever the one before gave (a process may be gone before it is signalled).
    set +e
    trap '' INT TERM
    [ -n "$tail_pid" ] && kill "$tail_pid" 2>/dev/null
    for attempt in 1 2 3 4 5 6 7 8 9 10 11 12; do
        pids=$(chroot_processes)
        [ -z "$pids" ] && break
        # shellcheck disable=SC2086
        if [ "$attempt" -le 10 ]; then kill -TERM $pids 2>/dev/null; else kill -KILL $pids 2>/dev/null; fi
        sleep 0.5
    done
    [ -n "$(chroot_processes)" ] && say "processes still running in $root: $(chroot_processes | tr '\n' ' ')"
    for mount in $(chroot_mounts); do
        umount "$mount" 2>/dev/null || umount --lazy "$mount" || say "could not unmount $mount"
    done
    if [ -n "$(chroot_mounts)" ]; then
        say "mounts left under $root; it is not removed"
    else
        find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec ln -t "$cache/apt-archives" {} + 2>/dev/null
        rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start=$SECONDS
cp -a "$template/." "$root/"
chmod 755 "$root"
# The package files downloaded by earlier checks, as hard links (apt locks its archive folder, so checks
# running side by side cannot share one); on the way out the new ones join them.
find "$cache/apt-archives" -maxdepth 1 -name '*.deb' -exec cp -aln -t "$root/var/cache/apt/archives" {} +
# The root is a mount point of its own, so that `unshare --mount` works inside, as on a real machine.
mount --bind "$root" "$root"
mount --make-private "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
cp /etc/resolv.conf "$root/etc/resolv.conf"

environment=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb)
for variable in LANG LC_ALL JOBS; do
    [ -n "${!variable:-}" ] && environment+=("$variable=${!variable}")
done
if [ "${CCACHE_DISABLE:-0}" = 1 ]; then
    environment+=(CCACHE_DISABLE=1)
elif command -v ccache >/dev/null; then
    mkdir -p "$root/root/.cache/ccache"
    mount --bind "$(ccache --get-config cache_dir)" "$root/root/.cache/ccache"
fi

# At the same path as here: the build writes the source folder into compile definitions, so only then
# does the lent ccache find its entries.
clone=$root$source_dir
mkdir -p "$(dirname "$clone")"
git clone --quiet "$source_dir" "$clone"
[ -z "$(git -C "$source_dir" status --porcelain)" ] || say "uncommitted changes are not part of the check"
say "machine ready in $((SECONDS - start)) s in $root; running '${command[*]}' in it (LANG=${LANG:-unset})"

# In the background, so that an interrupt reaches the trap at once instead of after the command.
log="$root/check.log"
: >"$log"
start=$SECONDS
chroot "$root" /usr/bin/env -i "${environment[@]}" sh -c 'cd "$0" && exec "$@"' "$source_dir" \
    "${command[@]}" >"$log" 2>&1 &
command_pid=$!
tail -n +1 -f --pid=$command_pid "$log" &
tail_pid=$!
status=0
wait $command_pid || status=$?
wait $tail_pid || true
tail_pid=
say "'${command[*]}' exited with status $status after $((SECONDS - start)) s"
[ $status -eq 0 ] || exit $status

# Every test must have run: ctest's skips and tests not run, and tests that skipped themselves.
if [ "${command[*]}" = "make test" ]; then
    results="$clone/build/Testing/Temporary/LastTest.log"
    grep -q ' tests passed, 0 tests failed out of [1-9]' "$log" || {
        say "ctest reported no passing run"
        exit 1
    }
    skipped=$( (sed -n '/The following tests did not run:/,/^$/p' "$log" && grep -h '^\[  SKIPPED \] [^0-9]' "$results") || true)
    if [ -n "$skipped" ]; then
        say "tests were skipped or did not run on the fresh machine:"
        echo "$skipped" >&2
        exit 1
    fi
    say "$(grep -o '[0-9]*% tests passed, 0 tests failed out of [0-9]*' "$log"), none skipped"
fi
