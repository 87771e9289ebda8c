#!/usr/bin/env bash
# Installs the build as a player or a packager would, into a temporary root, and plays from it in
# another folder: a headless match against bots writes its summary, the server answers /lobby.
#   installed_tree.sh cmake BUILD_DIR        cmake --install into a temporary prefix
#   installed_tree.sh deb BUILD_DIR          cpack -G DEB, lintian (no errors), dpkg -x of each package
set -euo pipefail
mode=$1 build=$2
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

case $mode in
  cmake)
    root=$work/prefix
    cmake --install "$build" --prefix "$root" >/dev/null
    ;;
  deb)
    root=$work/root
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >cpack.log 2>&1) ||
      fail "cpack failed: $(cat "$work/cpack.log")"
    mapfile -t debs < <(ls "$work"/pkg/*.deb)
    [ "${#debs[@]}" -eq 3 ] || fail "expected kestrune, kestrune-server and kestrune-data, got: ${debs[*]}"
    for deb in "${debs[@]}"; do
      package=$(dpkg-deb -f "$deb" Package)
      contents=$(dpkg-deb -c "$deb")
      grep -q "usr/share/doc/$package/copyright$" <<<"$contents" || fail "$package has no copyright file"
      dpkg -x "$deb" "$root"
    done
    depends=$(dpkg-deb -f "$work"/pkg/kestrune_*.deb Depends)
    for needed in libsdl2 libopenal1 libbullet fonts-dejavu-core fonts-wqy-microhei kestrune-data; do
      [[ $depends == *"$needed"* ]] || fail "kestrune does not depend on $needed: $depends"
    done
    if command -v lintian >/dev/null; then
      report=$(lintian --tag-display-limit 0 "${debs[@]}" 2>&1 || true)
      if grep -E '^E: ' <<<"$report"; then fail "lintian reports errors"; fi
    else
      echo "lintian is not installed (scripts/install-deps.sh installs it): not checked"
    fi
    root=$root/usr
    ;;
  *) fail "unknown mode $mode" ;;
esac

for program in games/kestrune bin/kestrune-server bin/kestrune-save share/games/kestrune/weapons.json \
  share/doc/kestrune/LICENSE share/doc/kestrune/THIRD-PARTY-NOTICES; do
  [ -e "$root/$program" ] || fail "$program is not installed"
done
for size in 16 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x$size/apps/kestrune.png
  [[ $(file -b "$icon" 2>&1) == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] || fail "$icon: $(file -b "$icon" 2>&1)"
done
desktop=$root/share/applications/kestrune.desktop
metainfo=$root/share/metainfo/org.example.kestrune.metainfo.xml
[ -f "$desktop" ] && [ -f "$metainfo" ] || fail "the desktop entry or the metainfo is not installed"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >/dev/null || fail "appstreamcli refuses $metainfo"
fi
if [ "$mode" = cmake ] && [ -e "$root/bin/kestrune-load" ]; then fail "the load tool was installed unasked"; fi

# Somewhere else, with nothing pointing back at the build.
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
unset KESTRUNE_ASSETS
timeout 120 "$root/games/kestrune" --headless --offline --bots 3 --seconds 5 --summary S >/dev/null ||
  fail "the installed kestrune did not play"
grep -q '"players"' S || fail "the summary holds no players"
[ "$(grep -o '"bot": true' S | wc -l)" -eq 3 ] || fail "the summary does not hold 3 bots"

timeout 60 "$root/bin/kestrune-server" --port 0 --web-port 0 --matches 1 >server.log 2>&1 &
server_pid=$!
port=
for _ in $(seq 100); do
  port=$(grep -oE 'match ports [0-9]+' server.log | grep -oE '[0-9]+$' || true)
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || fail "the installed server stopped: $(cat server.log)"
  sleep 0.1
done
[ -n "$port" ] || fail "the installed server named no port: $(cat server.log)"
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /lobby HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
reply=$(timeout 10 cat <&3 || true)
exec 3>&-
[[ $reply == "HTTP/1.1 200"* ]] || fail "/lobby answered: ${reply:0:200}"
echo "ok: $mode install plays from $root"
