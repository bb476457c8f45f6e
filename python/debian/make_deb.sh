#!/usr/bin/env bash
# Builds the Debian package python3-zovik into OUTDIR from the wheel, against
# the installed libzovik-dev (pkg-config zovik) and for Debian's python3:
# the module goes to /usr/lib/python3/dist-packages, the dependencies on
# libzovik1 and libc come from dpkg-shlibdeps, those on Python from the
# interpreter that built it (the extension uses Python's stable ABI, so
# later versions load it too).  Usage: make_deb.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
mkdir -p "$1"
out=$(cd "$1" && pwd)
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$source_dir" "$work/source"
# Debian's hardening flags for the extension, as for any packaged binary.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
(cd "$work/source" && CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" PYTHONDONTWRITEBYTECODE=1 \
  "$python" -m build --no-isolation --wheel --outdir "$work/wheel" >"$work/build.log" 2>&1) ||
  { cat "$work/build.log"; exit 1; }

# The package's tree where dpkg-shlibdeps expects a package's files.
root=$work/source-package/debian/python3-zovik
packages=$root/usr/lib/python3/dist-packages
mkdir -p "$packages"
"$python" -m zipfile -e "$(ls "$work"/wheel/zovik-*.whl)" "$packages"
# Files dpkg owns need no pip record; the list of top-level modules is for
# tools that install from wheels.
rm -f "$packages"/zovik-*.dist-info/RECORD "$packages"/zovik-*.dist-info/top_level.txt
extension=$(ls "$packages"/zovik/_native.*.so)
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$extension"

doc=$root/usr/share/doc/python3-zovik
mkdir -p "$doc" "$root/usr/share/lintian/overrides"
cp "$source_dir/../cmake/debian/copyright" "$doc/copyright"
gzip -9nc "$here/changelog" >"$doc/changelog.Debian.gz"
printf '%s\n' "# Not uploaded to Debian: there is no bug announcing the package to close." \
  "python3-zovik: initial-upload-closes-no-bugs" >"$root/usr/share/lintian/overrides/python3-zovik"
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +

# dpkg-shlibdeps reads a control file of a source package.
printf 'Source: zovik\n\nPackage: python3-zovik\nArchitecture: any\n' >"$work/source-package/debian/control"
libraries=$(cd "$work/source-package" && dpkg-shlibdeps -O "$extension" | sed -n 's/^shlibs:Depends=//p')
minor=$("$python" -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1]}")')
wheel=$(ls "$work"/wheel/zovik-*.whl)
version=$(basename "$wheel" | cut -d- -f2)-1

mkdir -p "$root/DEBIAN"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$(dpkg --print-architecture)/" \
  -e "s/@SIZE@/$(du -sk --exclude=DEBIAN "$root" | cut -f1)/" \
  -e "s/@DEPENDS@/$libraries, python3 (>= $minor~), python3-numpy, python3-cffi-backend/" \
  "$here/control.in" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -exec md5sum {} + | sort -k2) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/python3-zovik_${version}_$(dpkg --print-architecture).deb" >/dev/null
ls "$out"/python3-zovik_*.deb
