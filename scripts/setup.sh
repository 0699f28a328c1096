#!/usr/bin/env bash
# Installs what tessel needs to build and test on a Debian machine, then builds everything and
# installs the Python package tessel for Debian's /usr/bin/python3.
#
#   bash scripts/setup.sh [--packages-only]
#
# Idempotent: it asks apt only for packages that are missing, and runs 'apt-get update' only
# when there is something to install. --packages-only stops after the packages (scripts/build.sh
# calls it so, and installs the Python package itself after building).
set -euo pipefail

# clang and its runtimes (libFuzzer, the sanitizers) build the fuzz targets (scripts/fuzz.sh).
# python3-matplotlib draws the quality plot (bench/quality.sh); parallel spreads learners over hosts (README).
# rsync carries projects to the hosts and learners back (scripts/learn_on_hosts.sh); openssh-server lets its test
# reach this machine through a private sshd.
# pybind11 builds the Python package; pytest, tqdm, graphviz, nbconvert and ipykernel serve its
# tests, progress bars, pictures and the notebook (examples/notebook.ipynb).
packages=(g++ make cmake ninja-build libboost-graph-dev libtnt-dev libgtest-dev libcli11-dev nlohmann-json3-dev python3-nltk graphviz clang libclang-rt-dev python3-matplotlib parallel rsync openssh-server pybind11-dev python3-pybind11 python3-pytest python3-tqdm python3-graphviz jupyter-nbconvert python3-ipykernel)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

root=$(cd "$(dirname "$0")/.." && pwd)
after_packages() {
  if [ "${1:-}" != "--packages-only" ]; then
    bash "$root/scripts/build.sh"
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  after_packages "${1:-}"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "setup: need root (or sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
after_packages "${1:-}"
