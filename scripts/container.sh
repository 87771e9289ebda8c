#!/usr/bin/env bash
# The server's container image, with podman from Debian's packages.
#   scripts/container.sh build [BUILD_DIR]   make the image kestrune-server:VERSION from BUILD_DIR's install
#   scripts/container.sh test  [BUILD_DIR]   build it, run it on loopback (host network), join it with the
#                                             game's client, read /readyz and /metrics, drain it
# The base image is made from Debian's packages (mmdebstrap bookworm, podman import), so no image
# registry is needed. podman runs with the runc runtime, the cgroupfs manager and no default ulimits
# (a containers.conf given through CONTAINERS_CONF), which also work where podman's defaults are
# refused (crun on hybrid cgroups, ulimits above the caller's). Exit 77: podman cannot run here.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
build=$(realpath "${2:-build/default}")
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^project(Kestrune VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
image=localhost/kestrune-server:$version
base=localhost/kestrune-base:bookworm
# What the installed server needs at run time, and bash for the health check.
runtime=libstdc++6,libgcc-s1,libspdlog1.10,libfmt9,libhiredis0.14,libsystemd0,passwd

state=$build/container
mkdir -p "$state"
conf=$state/containers.conf
cat > "$conf" <<'CONF'
[containers]
default_ulimits = []
[engine]
runtime = "runc"
cgroup_manager = "cgroupfs"
events_logger = "file"
CONF
export CONTAINERS_CONF=$conf

command -v podman >/dev/null || skip "podman is not installed (apt-get install podman runc mmdebstrap)"
command -v runc >/dev/null || skip "runc is not installed"
echo "podman $(podman --version | awk '{print $3}') with runc, cgroupfs and no default ulimits ($conf)"
podman info >/dev/null 2>&1 || skip "podman cannot run here: $(podman info 2>&1 | tail -n 1)"

build_image() {
  [ -x "$build/server/kestrune-server" ] || fail "no server in $build (cmake --build --preset default first)"
  if ! podman image exists "$base"; then
    command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed: no base image can be made"
    echo "making $base with mmdebstrap (Debian bookworm, $runtime)"
    mmdebstrap --variant=apt --include="$runtime" --quiet bookworm "$state/base.tar" ||
      skip "mmdebstrap could not reach Debian's packages: no base image"
    podman import --change 'CMD ["/bin/bash"]' "$state/base.tar" "$base" >/dev/null
    rm -f "$state/base.tar"
  fi
  local context=$state/context
  rm -rf "$context"
  mkdir -p "$context"
  for component in server data; do
    cmake --install "$build" --prefix "$context/usr" --component "$component" >/dev/null
  done
  cp deploy/container/Containerfile "$context/"
  local revision
  revision=$(git rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
  podman build --quiet --format docker --build-arg "BASE=$base" --build-arg "VERSION=$version" \
    --build-arg "REVISION=$revision" -t "$image" "$context" >/dev/null
  echo "built $image: $(podman run --rm --no-healthcheck "$image" --version)"
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
get() { python3 - "$1" <<'PY'
import sys, urllib.request
try:
    r = urllib.request.urlopen(sys.argv[1], timeout=2); print(r.status); sys.stdout.write(r.read().decode())
except Exception as e:
    print(getattr(e, "code", 0))
PY
}

test_image() {
  build_image  # from this build folder: an image left from an older build proves nothing
  [ "$(podman image inspect --format '{{.Config.User}}' "$image")" = kestrune ] || fail "the image runs as root"
  [ "$(podman image inspect --format '{{.Config.StopSignal}}' "$image")" = SIGTERM ] || fail "no STOPSIGNAL SIGTERM"
  podman image inspect --format '{{.Config.Labels}}' "$image" | grep -q "org.opencontainers.image.version:$version" ||
    fail "no version label"
  local game web admin
  game=$(free_port) web=$(free_port) admin=$(free_port) name=kestrune-test-$$
  # Host networking on loopback only: the ports are the host's own, nothing leaves the machine.
  podman run -d --name "$name" --network host -e "KESTRUNE_ADMIN_PORT=$admin" "$image" \
    --listen 127.0.0.1 --port "$game" --matches 1 \
    --web-port "$web" --admin-listen "127.0.0.1:$admin" --drain-seconds 3 >/dev/null 2> >(grep -v "systemd connection" >&2)
  trap 'podman logs "$name" > "$state/last-run.log" 2>&1 || true; podman rm -f "$name" >/dev/null 2>&1 || true' EXIT
  local ready=0
  for _ in $(seq 100); do
    [ "$(get "http://127.0.0.1:$admin/readyz" | head -n 1)" = 200 ] && { ready=1; break; }
    sleep 0.1
  done
  [ $ready = 1 ] || fail "the container never became ready: $(podman logs "$name" 2>&1 | tail -n 5)"
  # The image's own HEALTHCHECK, run once by hand (without systemd podman schedules none).
  podman healthcheck run "$name" >/dev/null || fail "the HEALTHCHECK on /healthz fails"
  # The game's client joins the containerised server and plays a few seconds.
  local client=$build/src/kestrune data
  data=$(mktemp -d)
  timeout 60 "$client" --headless --connect "127.0.0.1:$game" --name Ann --bot-player --seconds 6 \
    --data-dir "$data" --log "$data/client.log" >/dev/null 2>&1 &
  local client_pid=$!
  local joined=0
  for _ in $(seq 100); do
    get "http://127.0.0.1:$admin/metrics" | grep -q '^kestrune_players 1$' && { joined=1; break; }
    sleep 0.1
  done
  [ $joined = 1 ] || fail "the client did not join: $(podman logs "$name" 2>&1 | tail -n 5)"
  podman logs "$name" 2>&1 | grep -q "join Ann" || fail "no join line in the container's log"
  podman kill --signal TERM "$name" >/dev/null
  local after=0
  for _ in $(seq 20); do
    [ "$(get "http://127.0.0.1:$admin/readyz" | head -n 1)" != 200 ] && { after=1; break; }
    sleep 0.05
  done
  [ $after = 1 ] || fail "still ready after SIGTERM"
  local status
  status=$(timeout 20 podman wait "$name") || fail "the container did not stop within 20 s"
  wait "$client_pid" 2>/dev/null || true
  grep -q "(1001)" "$data/client.log" || fail "the client saw no close with 1001: $(tail -n 3 "$data/client.log")"
  rm -rf "$data"
  # The log file of a container that just ended may still be written out.
  local logged=0
  for _ in $(seq 40); do
    podman logs "$name" 2>&1 | grep -q "draining on SIGTERM" && podman logs "$name" 2>&1 |
      grep -q "kestrune-server stopped" && { logged=1; break; }
    sleep 0.05
  done
  [ $logged = 1 ] || fail "no drain and stop in the log: $(podman logs "$name" 2>&1 | tail -n 5)"
  [ "$status" = 0 ] || fail "exit status $status after the drain"
  echo "1 passed, 0 failed"
}

case $mode in
  build) build_image ;;
  test) test_image ;;
  *) echo "usage: $0 build|test [BUILD_DIR]" >&2; exit 2 ;;
esac
