#!/bin/sh
# check_install.sh BUILD: installs the build into a temporary prefix and checks what a person
# gets -- the four programs, the help document and valid desktop entries, ogle's registered
# for GIF, JPEG and BMP images.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for p in trawl ogle weir weir-index ogle-decode; do
  [ -x "$prefix/bin/$p" ] || { echo "missing program: bin/$p"; exit 1; }
done
[ -s "$prefix/share/doc/trawl/trawl-help.html" ] || { echo "missing help document"; exit 1; }
for d in ogle trawl; do
  desktop-file-validate "$prefix/share/applications/$d.desktop"
done
for type in image/gif image/jpeg image/bmp; do
  grep -q "^MimeType=.*$type;" "$prefix/share/applications/ogle.desktop" || { echo "ogle is not registered for $type"; exit 1; }
done
echo "installed and valid"
