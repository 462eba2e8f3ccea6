# Shared by the run and test scripts: install missing Debian packages, then configure and build.
set -euo pipefail

TEZMO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TEZMO_BUILD="${TEZMO_BUILD:-$TEZMO_ROOT/build}"

# The compiler cache keys on paths relative to the checkout, so a clone in another folder (as CI
# makes) finds what an earlier build compiled; files that use a precompiled header are keyed on
# the checksum written beside it (scripts/ccache-compile) rather than on the header itself.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$TEZMO_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_PCH_EXTSUM="${CCACHE_PCH_EXTSUM:-true}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

tezmo_install_packages() {
    local missing=()
    local pkg
    for list in "$@"; do
        while read -r pkg; do
            [[ -z "$pkg" || "$pkg" == \#* ]] && continue
            if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
                missing+=("$pkg")
            fi
        done < "$TEZMO_ROOT/scripts/$list"
    done
    if ((${#missing[@]})); then
        local sudo=""
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        echo "Installing: ${missing[*]}"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# Built with clang, which reads the precompiled framework headers lazily: several times quicker
# per file than gcc, whose precompiled header is loaded whole into every file.
export CC="${CC:-clang}" CXX="${CXX:-clang++}"

# Line tables only: stack traces keep their lines, and compiling and linking take far less.
tezmo_build() {
    cmake -S "$TEZMO_ROOT" -B "$TEZMO_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@"
    cmake --build "$TEZMO_BUILD" -j "$(nproc)"
}
