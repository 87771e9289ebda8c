#!/usr/bin/env bash
# Starts the game: in a window when a display exists, else a headless offline match against bots
# that prints its scoreboard.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/default/src/kestrune
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
exec "$bin" --headless --offline --bots 8 --seconds 120 "$@"
