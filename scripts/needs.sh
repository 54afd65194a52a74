# Sourced by the project's scripts: installs the Debian packages that provide what is missing, as
# root or through sudo, as the reader is. Each script names what it needs, then installs:
#
#   need_command cmake cmake          # the command, then the packages that bring it
#   need_file /usr/include/gtest/gtest.h libgtest-dev libgmock-dev
#   install_needed

needed_packages=()

need_command() {
  command -v "$1" >/dev/null 2>&1 || needed_packages+=("${@:2}")
}

need_file() {
  [ -e "$1" ] || needed_packages+=("${@:2}")
}

install_needed() {
  [ "${#needed_packages[@]}" -gt 0 ] || return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "$(basename "$0"): needs ${needed_packages[*]}; run it as root, or install them:" >&2
      echo "  apt-get install ${needed_packages[*]}" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "Installing ${needed_packages[*]} ..."
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${needed_packages[@]}" >/dev/null
  needed_packages=()
}
