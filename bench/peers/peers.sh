# Sourced by the peer-comparison scripts: installs the Debian packages of peer programs that
# the machine lacks (as root, or through sudo).

# install_packages PACKAGE...: installs the packages named; does nothing when none is named.
install_packages() {
    [ $# -gt 0 ] || return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing the peers: $*" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "$@" >&2
}
