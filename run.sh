#!/usr/bin/env bash
# Installs what is missing, builds, and starts Plivondo.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display found. Run Plivondo under a virtual display instead:" >&2
  echo "  xvfb-run -a -s '-screen 0 1920x1080x24' ./run.sh" >&2
  exit 1
fi
exec ./build/plivondo "$@"
