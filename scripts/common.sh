# Shared by scripts/run and scripts/test: installs the Debian packages that are missing
# and configures a build folder. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Checkouts in different folders share one compiler cache.
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true

# Only installing packages needs root; everything else runs as the user who started the
# script.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
    local wanted missing=()
    wanted=$(grep -v '^\s*#' "$ROOT/scripts/packages.txt" | awk 'NF {print $1}')
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        echo "packages: all $(echo "$wanted" | wc -w) already installed"
        return
    fi
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        echo "packages: missing ${missing[*]}, and sudo is not installed. Install them as root:" >&2
        echo "  su -c 'apt-get install --no-install-recommends ${missing[*]}'" >&2
        exit 1
    fi
    echo "packages: installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# configure_build DIR [cmake options...]
configure_build() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
}

# The optimised build without sanitizers that scripts/test runs second; the benchmarks
# reuse it rather than building trees of their own.
PLAIN="$ROOT/build/plain"
configure_plain_build() {
    configure_build "$PLAIN" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_C_FLAGS_RELEASE=-O2 \
        -DBRINDLECOVE_WERROR=ON -DBRINDLECOVE_BENCHMARKS=ON "$@"
}
