#!/usr/bin/env bash
# Installs, builds, creates the default database when it is missing, and starts the program.
# QXR_HOME selects another program folder, as it does for the program itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qxr qxr-cli
home=${QXR_HOME:-build/bin}
if [ ! -f "$home/Data/QXR30.wdb" ]; then
  # Admin's password is chosen at the first login.
  build/bin/qxr-cli init --no-admin-password
fi
exec build/bin/qxr "$@"
