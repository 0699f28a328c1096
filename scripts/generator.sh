#!/usr/bin/env bash
# Prints the CMake switch that picks the generator of a new build directory: Ninja when it is
# installed (scripts/setup.sh installs it; it builds tessel about a fifth faster than Make), nothing
# otherwise. A directory that is already configured keeps the generator it has.
#
#   cmake -S . -B DIR $(bash scripts/generator.sh DIR) ...
if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  echo "-GNinja"
fi
