#!/usr/bin/env bash
# Installs what building and testing need and a fresh Debian machine may lack.
# Quiet and quick when everything is there already.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev binutils libeigen3-dev)
# The engine's distribution functions (Boost.Math headers, also used by the
# Windows builds); OpenBLAS and LAPACKE for the numerics benchmark's peers.
packages+=(libboost-math-dev libopenblas-dev liblapacke-dev)
packages+=(python3-pytest python3-numpy)  # the Python package's tests
packages+=(python3-distributed)  # batch_map on a Dask cluster, its tests and benchmark
packages+=(libreoffice-calc-nogui python3-uno libreoffice-script-provider-python)  # Calc macros
packages+=(libreoffice-draw-nogui python3-pil)  # bindings/calc/picture.sh: the sheet drawn as PNG
packages+=(liblua5.4-dev lua5.4)  # the interpreter benchmarks: Lua 5.4 in-process and as a command
packages+=(clang-format)  # scripts/check-format.sh
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done

if ((${#missing[@]} > 0)); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
