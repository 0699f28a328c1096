#!/usr/bin/env bash
# Configures and builds tessel (Release, warnings on) into build/, and installs the Python
# package for /usr/bin/python3 (scripts/install_python.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" --packages-only
cmake -S "$root" -B "$root/build" $(bash "$root/scripts/generator.sh" "$root/build") -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)" >/dev/null
bash "$root/scripts/install_python.sh" "$root/build" >/dev/null
