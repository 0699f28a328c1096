#!/usr/bin/env bash
# Installs the Python package tessel, built in build/python/tessel/ (scripts/build.sh), for
# Debian's /usr/bin/python3: into its site directory under /usr/local when run as root (or with
# sudo), else into the user's site directory. Afterwards `/usr/bin/python3 -c "import tessel"`
# works from any directory.
#
#   bash scripts/install_python.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
package=$build/python/tessel
python=/usr/bin/python3
if ! ls "$package"/_tessel*.so >/dev/null 2>&1; then
  echo "install_python: $package holds no built module; run scripts/build.sh first" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  site=$("$python" -c 'import site; print(site.getsitepackages()[0])')
  sudo=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  site=$("$python" -c 'import site; print(site.getsitepackages()[0])')
  sudo="sudo"
else
  site=$("$python" -c 'import site; print(site.getusersitepackages())')
  sudo=""
fi
# A fresh copy beside the old one, then swapped in, so that an interrupted install leaves a
# package that imports.
$sudo mkdir -p "$site"
tmp=$($sudo mktemp -d "$site/.tessel-install-XXXXXX")
$sudo cp -r "$package"/. "$tmp/"
$sudo rm -rf "$tmp/__pycache__"
$sudo chmod 755 "$tmp"
if [ -e "$site/tessel" ]; then $sudo mv "$site/tessel" "$tmp.old"; fi
$sudo mv "$tmp" "$site/tessel"
$sudo rm -rf "$tmp.old"
echo "install_python: tessel installed in $site/tessel for $python"
