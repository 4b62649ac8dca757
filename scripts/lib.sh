# Shell code shared by scripts/run, scripts/test, scripts/package, scripts/sanitize,
# scripts/fuzz and .ci/run. Sourced, never run: it sets variables and defines
# functions, nothing else.
#
# Environment: ORVEX_BUILD_DIR (default build), ORVEX_BUILD_TYPE (default
# RelWithDebInfo), ORVEX_JOBS (compile jobs and parallel tests; default: one per core).

# shellcheck shell=bash disable=SC2034  # the package lists are for the scripts that source this

ORVEX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ORVEX_BUILD_DIR="${ORVEX_BUILD_DIR:-$ORVEX_ROOT/build}"
ORVEX_BUILD_TYPE="${ORVEX_BUILD_TYPE:-RelWithDebInfo}"
ORVEX_JOBS="${ORVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# What the program needs to be built and to run: the tool chain, Qt (with Qt SVG for
# the trend chart as SVG and Qt's own Chinese texts of the standard buttons, lrelease of
# qt6-l10n-tools for the programs' own translations), libcurl, libxlsxwriter,
# cpp-httplib for the demo engine server, rsvg-convert for the icon's PNG sizes, a CJK
# font (without one every Chinese text is a row of boxes) and xdg-open for the
# browser links and the exported workbook.
ORVEX_PROGRAM_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev qt6-translations-l10n qt6-l10n-tools
    libcurl4-openssl-dev libxlsxwriter-dev libcpp-httplib-dev
    librsvg2-bin fonts-noto-cjk xdg-utils
)
# What making the .deb adds: dpkg-shlibdeps and file, which CPack runs to find the
# libraries the programs link.
ORVEX_PACKAGE_PACKAGES=(dpkg-dev file)
# What the test suite and CI add: GoogleTest, Google Benchmark, openpyxl to read
# workbooks back, aiosmtpd and openssl for a real mail server with STARTTLS and a
# password, the validators of the desktop entry and the metainfo, groff for the man
# pages, and the packaging tools for the package steps of CI.
ORVEX_TEST_PACKAGES=(
    "${ORVEX_PROGRAM_PACKAGES[@]}"
    googletest libgtest-dev libbenchmark-dev clang-format
    python3 python3-openpyxl python3-aiosmtpd
    tinyproxy microsocks
    desktop-file-utils appstream groff-base systemd openssl
    "${ORVEX_PACKAGE_PACKAGES[@]}"
)
# The sanitizer and fuzz builds: Debian's clang and its runtime libraries.
ORVEX_CLANG_PACKAGES=(clang libclang-rt-14-dev)
# Worth having when packages are being installed anyway, not worth a trip to the network.
ORVEX_OPTIONAL_PACKAGES=(ccache)

orvex_say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
orvex_die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Runs a command as root: directly when we are root, through sudo otherwise.
orvex_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        orvex_die "this step needs root; run as root or install sudo"
    fi
}

orvex_package_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = "installed" ]
}

# orvex_install_packages PACKAGE... : installs the ones that are missing.
orvex_install_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1; then
        orvex_say "not a Debian system: install these yourself if the build fails: $*"
        return 0
    fi
    local missing=() p
    for p in "$@"; do
        orvex_package_installed "$p" || missing+=("$p")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    for p in "${ORVEX_OPTIONAL_PACKAGES[@]}"; do
        orvex_package_installed "$p" || missing+=("$p")
    done
    orvex_say "installing: ${missing[*]}"
    orvex_as_root env DEBIAN_FRONTEND=noninteractive apt-get update
    orvex_as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y --no-install-recommends "${missing[@]}"
}

# orvex_configure BUILD_DIR [CMAKE ARGUMENTS...]
orvex_configure() {
    local dir="$1"
    shift
    local args=(-S "$ORVEX_ROOT" -B "$dir")
    # A build directory keeps the generator it was made with.
    [ -f "$dir/CMakeCache.txt" ] || args+=(-G Ninja -DCMAKE_BUILD_TYPE="$ORVEX_BUILD_TYPE")
    if command -v ccache >/dev/null 2>&1; then
        args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    mkdir -p "$dir"
    orvex_say "configuring $dir"
    cmake "${args[@]}" "$@" >"$dir/configure.log" 2>&1 || {
        cat "$dir/configure.log" >&2
        orvex_die "cmake could not configure $dir"
    }
}

# orvex_build BUILD_DIR [TARGET...] : no target builds everything.
orvex_build() {
    local dir="$1"
    shift
    local args=(--build "$dir" --parallel "$ORVEX_JOBS")
    [ "$#" -gt 0 ] && args+=(--target "$@")
    orvex_say "building ${*:-everything} in $dir"
    cmake "${args[@]}"
}

orvex_check_display() {
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        orvex_say "no DISPLAY or WAYLAND_DISPLAY: orvex needs a desktop session (or Xvfb)"
    fi
}

# orvex_start_demo_server BUILD_DIR HOME [SERVER ARGUMENTS...]
# Starts the demo engine server of BUILD_DIR in the background, pointing HOME's
# endpoints.ini at it, and waits until it serves. Sets ORVEX_SERVER_PID; its log is
# HOME/demo-server.log. orvex_stop_demo_server ends it.
orvex_start_demo_server() {
    local dir="$1" home="$2"
    shift 2
    mkdir -p "$home"
    local log="$home/demo-server.log"
    "$dir/bin/orvex-demo-server" --write-endpoints "$home" "$@" >"$log" 2>&1 &
    ORVEX_SERVER_PID=$!
    local i
    for ((i = 0; i < 300; i++)); do
        grep -q 'orvex-demo-server ready' "$log" 2>/dev/null && return 0
        kill -0 "$ORVEX_SERVER_PID" 2>/dev/null || { cat "$log" >&2; orvex_die "the demo server did not start"; }
        sleep 0.1
    done
    cat "$log" >&2
    orvex_die "the demo server is not ready"
}

orvex_stop_demo_server() {
    if [ -n "${ORVEX_SERVER_PID:-}" ] && kill -0 "$ORVEX_SERVER_PID" 2>/dev/null; then
        kill -TERM "$ORVEX_SERVER_PID" 2>/dev/null || true
        wait "$ORVEX_SERVER_PID" 2>/dev/null || true
    fi
    ORVEX_SERVER_PID=
}
