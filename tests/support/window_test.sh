# Shared by the test scripts that run the game in a window under Xvfb; source it with `.`.
# They skip with exit 77 where Xvfb is missing, work in a folder of their own, and never touch the
# user's data folders.

# require_xvfb WHAT: skips the test when xvfb-run is missing; WHAT says what needed the window.
require_xvfb() {
  if ! command -v xvfb-run > /dev/null 2>&1; then
    echo "SKIPPED: xvfb-run is not installed (package xvfb); $1"
    exit 77
  fi
}

# enter_workdir DIR: a fresh DIR as the working folder, with the XDG folders inside it.
enter_workdir() {
  rm -rf "$1" && mkdir -p "$1" && cd "$1" || exit 1
  export XDG_DATA_HOME="$1/xdg-data" XDG_CACHE_HOME="$1/xdg-cache"
}

# fail WHY: reports the failure with the last run's stderr (err.txt) and ends the test.
fail() {
  echo "FAILED: $*"
  [ -f err.txt ] && cat err.txt
  exit 1
}

# in_window COMMAND...: runs COMMAND on a 1280 x 720 virtual screen, silent.
in_window() {
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" "$@"
}

# stop_server PID LOG: stops a server started in the background (SIGTERM, then its drain) and fails the
# test unless it ends with status 0; a sanitizer build reports what it found at that exit (in LOG).
stop_server() {
  kill "$1" 2> /dev/null
  wait "$1"
  stopped=$?
  [ "$stopped" -eq 0 ] || { cat "$2"; fail "the server ended with status $stopped"; }
}
