#!/usr/bin/env bash
# Installs what Tallimore needs on Debian or Ubuntu, for one purpose:
#   install-deps.sh run       build the program and start it (`make run`, `make install`)
#   install-deps.sh package   that, and build a .deb (`make package`)
#   install-deps.sh format    clang-format and the npm packages (`make format`)
#   install-deps.sh test      everything: the above and every test (`make test`; the default)
# Debian packages come through apt-get (only those missing); the tests' npm packages
# come from the lockfile.
set -euo pipefail
cd "$(dirname "$0")/.."
purpose=${1:-test}

# Building the program, and showing it on a virtual screen when there is no display
# (perl's X11::Protocol closes the window there as a window manager would).
run_packages=(build-essential cmake pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev
  xvfb xdotool imagemagick libx11-protocol-perl)
# CPack finds the package's dependencies with dpkg-shlibdeps (dpkg-dev) and file.
package_packages=(dpkg-dev file)
format_packages=(clang-format nodejs npm)
test_packages=(libgtest-dev chromium
  xauth x11-utils xclip fonts-dejavu-core dbus-daemon procps
  desktop-file-utils appstream lintian
  g++-mingw-w64-x86-64 wine64)

case $purpose in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  format) packages=("${format_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${format_packages[@]}"
    "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|package|format|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node may come from elsewhere than Debian (nodesource, nvm): a working node and npm are enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/#nodejs}"); missing=("${missing[@]/#npm}")
fi
read -r -a missing <<<"${missing[*]}"
# The Windows tests fetch Microsoft's WebView2 SDK from the NuGet source dotnet names.
# Ubuntu's archive has a .NET SDK, Debian's none: there the Windows tests are skipped
# unless TALLIMORE_NUGET_SOURCE names a source.
if [ "$purpose" = test ] && ! command -v dotnet >/dev/null &&
  apt-cache show dotnet-sdk-8.0 >/dev/null 2>&1; then
  missing+=(dotnet-sdk-8.0)
fi

if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

case $purpose in test | format) ;; *) exit 0 ;; esac

# The page tests' browser driver needs Node.js 20 or newer.
if ! node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 20 ? 0 : 1)'; then
  echo "Node.js $(node --version) is too old: the tests need Node.js 20 or newer." >&2
  exit 1
fi

# npm ci only when the lockfile changed since the last install.
stamp=node_modules/.installed-from-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
