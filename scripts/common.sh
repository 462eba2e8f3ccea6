# Shared by the run and test scripts: install missing Debian packages, then configure and build.
set -euo pipefail

TEZMO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TEZMO_BUILD="${TEZMO_BUILD:-$TEZMO_ROOT/build}"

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

tezmo_build() {
    cmake -S "$TEZMO_ROOT" -B "$TEZMO_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$TEZMO_BUILD" -j "$(nproc)"
}
