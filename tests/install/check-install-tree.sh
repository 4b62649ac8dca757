#!/bin/sh
# Installs a build into a temporary prefix and checks the tree: exactly the files a user
# gets (no test program, benchmark or demo server), each where the desktop looks for
# it, the icon sizes what their folders say, the desktop entry, metainfo and man pages
# valid, and the installed programs answering --version.
#
#   check-install-tree.sh CMAKE BUILD_DIR APP_ID VERSION
#
# Exit status 0 when everything holds, 1 when something does not, 77 (skipped) when
# everything checked holds but a validator is not installed (desktop-file-utils,
# appstream: scripts/test installs them).

set -eu
# The installed programs' messages in English, which the checks below read.
export LC_ALL=C.UTF-8
unset LANGUAGE

cmake="$1" build="$2" id="$3" version="$4"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/orvex-install.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT
failures=0 missing_tools=""

fail() { printf 'FAIL: %s\n' "$*" >&2; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$prefix" >"$prefix/.install.log" 2>&1 || {
    cat "$prefix/.install.log" >&2
    echo "cmake --install failed" >&2
    exit 1
}
rm -f "$prefix/.install.log"

sizes="16 22 24 32 48 64 128 256"
expected="$(
    {
        echo bin/orvex
        echo bin/orvex-cli
        # Not /usr or /usr/local: the user units go where the user manager reads
        # $XDG_DATA_HOME and $XDG_DATA_DIRS.
        echo share/systemd/user/orvex-daily.service
        echo share/systemd/user/orvex-daily.timer
        echo "share/applications/$id.desktop"
        for s in $sizes; do echo "share/icons/hicolor/${s}x${s}/apps/$id.png"; done
        echo "share/icons/hicolor/scalable/apps/$id.svg"
        echo share/man/man1/orvex-cli.1.gz
        echo share/man/man1/orvex.1.gz
        echo "share/metainfo/$id.metainfo.xml"
    } | LC_ALL=C sort
)"
actual="$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$actual" != "$expected" ]; then
    fail "the installed files differ from the expected ones (< expected, > installed):"
    printf '%s\n' "$expected" >"$prefix/.expected"
    printf '%s\n' "$actual" >"$prefix/.actual"
    diff "$prefix/.expected" "$prefix/.actual" >&2 || true
fi

for p in orvex orvex-cli; do
    [ -x "$prefix/bin/$p" ] || fail "bin/$p is not executable"
done

# Width and height of a PNG: the big-endian words at bytes 16 and 20 of its header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
for s in $sizes; do
    png="$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png"
    [ -f "$png" ] || continue
    [ "$(png_size "$png")" = "${s}x${s}" ] || fail "$png is $(png_size "$png"), not ${s}x${s}"
done
svg="$prefix/share/icons/hicolor/scalable/apps/$id.svg"
[ -f "$svg" ] && ! grep -q '<svg' "$svg" && fail "$svg is no SVG drawing"

desktop="$prefix/share/applications/$id.desktop"
if [ -f "$desktop" ]; then
    for line in "Name[zh_CN]=Orvex站长工具箱" "Categories=Network;WebDevelopment;" "Icon=$id" "Exec=orvex" "Type=Application"; do
        grep -qxF "$line" "$desktop" || fail "$desktop has no line $line"
    done
    grep -q '^Name=[A-Za-z]' "$desktop" || fail "$desktop has no English Name"
    if command -v desktop-file-validate >/dev/null 2>&1; then
        desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate rejects $desktop"
    else
        missing_tools="$missing_tools desktop-file-validate"
    fi
fi

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
if [ -f "$metainfo" ]; then
    grep -q "<id>$id</id>" "$metainfo" || fail "$metainfo does not name $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "$metainfo does not launch $id.desktop"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo has no release $version"
    if command -v appstreamcli >/dev/null 2>&1; then
        appstreamcli validate --no-net "$metainfo" >&2 || fail "appstreamcli rejects $metainfo"
    else
        missing_tools="$missing_tools appstreamcli"
    fi
fi

for page in orvex orvex-cli; do
    man="$prefix/share/man/man1/$page.1.gz"
    [ -f "$man" ] || continue
    gzip -t "$man" || { fail "$man is not a gzip file"; continue; }
    gzip -dc "$man" | grep -q "^\.TH .*\"orvex $version\"" || fail "$man does not name version $version"
    if command -v groff >/dev/null 2>&1; then
        warnings="$(gzip -dc "$man" | groff -k -man -Tutf8 -ww -z 2>&1)" || true
        [ -z "$warnings" ] || fail "groff warns about $man: $warnings"
    fi
done

units="$prefix/share/systemd/user"
if [ -f "$units/orvex-daily.service" ]; then
    # The user manager's PATH does not hold the prefix: the unit names the program.
    grep -qxF "ExecStart=$prefix/bin/orvex-cli batch --save" "$units/orvex-daily.service" ||
        fail "orvex-daily.service does not run $prefix/bin/orvex-cli batch --save: $(grep '^ExecStart' "$units/orvex-daily.service")"
    grep -q '^\[Install\]' "$units/orvex-daily.service" &&
        fail "orvex-daily.service can be enabled on its own; only the timer should start it"
fi
if [ -f "$units/orvex-daily.timer" ]; then
    for line in OnCalendar=daily Persistent=true WantedBy=timers.target; do
        grep -qx "$line" "$units/orvex-daily.timer" || fail "orvex-daily.timer has no line $line"
    done
fi
if command -v systemd-analyze >/dev/null 2>&1; then
    # As the user manager would load them (its runtime directory made up here), the
    # program of ExecStart there and executable, the man page of Documentation= found
    # in the prefix where man is installed.
    runtime="$(mktemp -d "${TMPDIR:-/tmp}/orvex-runtime.XXXXXX")"
    chmod 700 "$runtime"
    man_check=--man=yes
    command -v man >/dev/null 2>&1 || man_check=--man=no
    out="$(XDG_RUNTIME_DIR="$runtime" MANPATH="$prefix/share/man" \
           systemd-analyze --user verify "$man_check" "$units/orvex-daily.service" "$units/orvex-daily.timer" 2>&1)" ||
        fail "systemd-analyze verify rejects the units: $out"
    rm -rf "$runtime"
else
    echo "note: systemd-analyze not installed; the units were not verified" >&2
fi

# An installed copy keeps its files in the XDG data directory, as the window of that
# installation and its timer do, even though the user may write into its bin/; and a
# daily run over an empty domain list fails instead of reporting success.
xdg="$(mktemp -d "${TMPDIR:-/tmp}/orvex-xdg.XXXXXX")"
out="$(env XDG_DATA_HOME="$xdg" "$prefix/bin/orvex-cli" history --json 2>&1)" ||
    fail "installed orvex-cli history failed: $out"
[ -f "$xdg/orvex/history.txt" ] || fail "installed orvex-cli did not use \$XDG_DATA_HOME/orvex"
left="$(cd "$prefix/bin" && ls -A | LC_ALL=C sort | tr '\n' ' ')"
[ "$left" = "orvex orvex-cli " ] || fail "installed orvex-cli wrote into its bin/: $left"
status=0
out="$(env XDG_DATA_HOME="$xdg" "$prefix/bin/orvex-cli" batch --save 2>&1)" || status=$?
[ "$status" = 1 ] || fail "batch over an empty domain list exited with $status, not 1"
case "$out" in
    *"domain list is empty"*) ;;
    *) fail "batch over an empty domain list did not say so: $out" ;;
esac
rm -rf "$xdg"

# The installed programs run from the prefix; neither needs a display for these.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/orvex-cli" --version 2>&1)" ||
    fail "installed orvex-cli --version failed: $out"
[ "$out" = "orvex-cli $version" ] || fail "installed orvex-cli --version says \"$out\""
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/orvex" --version 2>&1)" ||
    fail "installed orvex --version failed: $out"
[ "$out" = "orvex $version" ] || fail "installed orvex --version says \"$out\""

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
if [ -n "$missing_tools" ]; then
    echo "skipped:$missing_tools not installed" >&2
    exit 77
fi
echo "install tree in order: $(printf '%s\n' "$actual" | wc -l) files"
