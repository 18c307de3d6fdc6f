# Sourced by the set-up scripts: installs the Debian packages the build needs
# (pkg-config for the install test's programs built against an installation).
# As root it runs apt-get; otherwise it names what is missing and stops.
vq_required_packages="g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev libxml2-dev pkg-config"

vq_ensure_packages() {
  local missing=()
  local pkg
  for pkg in $vq_required_packages; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
