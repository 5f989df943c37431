#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs:
# the program, the launcher named by the identifier, the icons at their sizes
# in the hicolor theme, the AppStream metainfo; both validators accept them.
# Usage: install_tree_test.sh BUILD_DIR
set -euo pipefail
build=$1
id=lu.morrowfell.app
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$root/usr" > /dev/null

[ -x "$root/usr/bin/morrowfell" ] || fail "bin/morrowfell is missing or not executable"
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
[ -f "$desktop" ] || fail "the launcher $id.desktop is missing"
[ -f "$metainfo" ] || fail "the metainfo $id.metainfo.xml is missing"

# The launcher's keys: what starts, what it is called, how it is found.
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Name)" = "Morrowfell" ] || fail "Name is '$(key Name)'"
[ "$(key Comment)" = "Morrowfell — la dernière photo en direct sur la TV" ] || fail "Comment is '$(key Comment)'"
[ "$(key Exec)" = "morrowfell" ] || fail "Exec is '$(key Exec)'"
[ "$(key Icon)" = "$id" ] || fail "Icon is '$(key Icon)'"
[ "$(key StartupWMClass)" = "$id" ] || fail "StartupWMClass is '$(key StartupWMClass)'"
case ";$(key Categories)" in *";Photography;"*) ;; *) fail "Categories lack Photography: '$(key Categories)'" ;; esac

# Each icon in its size folder, with the pixel size that folder promises.
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }
for entry in 32x32:32x32 128x128:128x128 128x128@2:256x256 256x256:256x256; do
  dir=${entry%%:*} want=${entry#*:}
  icon=$root/usr/share/icons/hicolor/$dir/apps/$id.png
  [ -f "$icon" ] || fail "icon hicolor/$dir/apps/$id.png is missing"
  got=$(png_size "$icon")
  [ "$got" = "$want" ] || fail "icon in hicolor/$dir is $got pixels, not $want"
done

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the launcher"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
echo "install tree ok"
