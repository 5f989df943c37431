#!/usr/bin/env bash
# Builds the Debian package and checks it: dependencies computed from the
# linked libraries, apt resolves them, and the program unpacked into a
# temporary root starts under Xvfb and shows its window, whose class is the
# identifier. Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
id=lu.morrowfell.app
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/morrowfell_*.deb)
[ -f "${debs[0]}" ] || fail "no morrowfell_*.deb written"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libjpeg62-turbo libpng16-16 libc6; do
  case ", $depends," in *", $lib "*|*", $lib,"*) ;; *) fail "Depends lacks $lib" ;; esac
done
apt-get install --simulate "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot resolve the dependencies"; }

dpkg -x "$deb" "$work/root"
for f in usr/bin/morrowfell usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/256x256/apps/$id.png; do
  [ -e "$work/root/$f" ] || fail "the package lacks /$f"
done

# Start the unpacked program on a private display and wait for its window.
mkdir -p "$work/home"
cat > "$work/start.sh" <<SCRIPT
set -u
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" XDG_CONFIG_HOME="$work/home/config"
"$work/root/usr/bin/morrowfell" 2> "$work/stderr" &
pid=\$!
found=1
for _ in \$(seq 1 300); do
  if xdotool search --onlyvisible --class '^$id\$' > /dev/null 2>&1; then found=0; break; fi
  kill -0 \$pid 2> /dev/null || break
  sleep 0.1
done
kill -TERM \$pid 2> /dev/null
wait \$pid 2> /dev/null
exit \$found
SCRIPT
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash "$work/start.sh" \
  || { cat "$work/stderr" >&2; fail "the unpacked program showed no window of class $id"; }
echo "package ok: $(basename "$deb")"
