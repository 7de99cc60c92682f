#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a desktop, a software centre and man see there.
# Usage: check-install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
source=$2
id=org.colvane.colvane3d

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Where the program goes: games under the system prefixes, as Debian places
# games, and bin under any other, where no games folder is on the PATH.
while read -r prefix folder; do
    DESTDIR=$stage/try cmake --install "$build" --prefix "$prefix" > /dev/null
    found=$(cd "$stage/try" && find . -name colv-desktop -type f | sed 's:^\.::')
    [ "$found" = "$prefix/$folder/colv-desktop" ] || fail "--prefix $prefix installs colv-desktop as '$found'"
    rm -rf "$stage/try"
done << 'PREFIXES'
/usr games
/usr/local games
/opt/colvane3d bin
/home/player/.local bin
/usr/lib/colvane3d bin
PREFIXES

DESTDIR=$stage cmake --install "$build" --prefix /usr > /dev/null
root=$stage/usr

desktop=$root/share/applications/$id.desktop
metainfo=$root/share/metainfo/$id.metainfo.xml
manpage=$root/share/man/man6/colv-desktop.6.gz
copyright=$root/share/doc/colvane3d/copyright
changelog=$root/share/doc/colvane3d/changelog.gz
svg=$root/share/icons/hicolor/scalable/apps/$id.svg
png=$root/share/icons/hicolor/128x128/apps/$id.png

for f in "$root/games/colv-desktop" "$desktop" "$metainfo" "$manpage" "$svg" "$png" "$copyright" "$changelog"; do
    [ -f "$f" ] || fail "not installed: ${f#"$stage"}"
done
[ -x "$root/games/colv-desktop" ] || fail "colv-desktop is not executable"
if [ "$failures" -ne 0 ]; then
    exit 1
fi

# The menu entry.
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = "Colvane 3D" ] || fail "Name is '$(entry Name)'"
[ "$(entry Exec)" = "colv-desktop" ] || fail "Exec is '$(entry Exec)'"
[ "$(entry Terminal)" = "false" ] || fail "Terminal is '$(entry Terminal)'"
for category in Game LogicGame; do
    case ";$(entry Categories)" in
        *";$category;"*) ;;
        *) fail "Categories '$(entry Categories)' lack $category" ;;
    esac
done
# The menu looks the icon up by name in the hicolor theme.
[ "$(entry Icon)" = "$id" ] || fail "Icon is '$(entry Icon)', the installed icons are named $id"

# The software centre's description.
if ! out=$(appstreamcli validate --no-net --explain "$metainfo" 2>&1); then
    fail "appstreamcli validate: $out"
fi
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "metainfo does not launch $id.desktop"
grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "metainfo has no OARS content rating"
image=$(sed -n 's:.*<image[^>]*>\(.*\)</image>.*:\1:p' "$metainfo")
case "$image" in
    https://*/docs/screenshot.png) ;;
    *) fail "screenshot address '$image' is not the project's docs/screenshot.png" ;;
esac
# Software centres lay the screenshot out by the size the metainfo declares.
declared=$(sed -n 's:.*<image[^>]* width="\([0-9]*\)" height="\([0-9]*\)".*:\1 \2:p' "$metainfo")
if [ ! -f "$source/docs/screenshot.png" ]; then
    fail "docs/screenshot.png, which the metainfo shows, is not in the source"
elif [ "$(convert "$source/docs/screenshot.png" -format '%w %h' info:)" != "$declared" ]; then
    fail "docs/screenshot.png is not the ${declared/ /x} the metainfo declares"
fi
for key in Escape "Up arrow" "Down arrow"; do
    grep -q "$key" "$metainfo" || fail "metainfo does not describe the key '$key'"
done

# The licence: the software centre's and the copyright file's are the MIT
# licence of LICENSE, word for word (lintian judges the file's format).
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo does not name the MIT licence"
licence_text() { sed -n '/^ *Permission is hereby granted/,$p' | sed 's/^ //; s/^\.$//'; }
if ! diff <(licence_text < "$source/LICENSE") <(licence_text < "$copyright") > /dev/null; then
    fail "the copyright file's licence text differs from LICENSE"
fi
grep -q '^Copyright: .*The Colvane 3D developers$' "$copyright" || fail "copyright file lacks the developers' copyright line"
grep -q 'Copyright (c) [0-9]* The Colvane 3D developers$' "$source/LICENSE" || fail "LICENSE lacks the developers' copyright line"

# The manual page: section 6, renders without a warning, names the game-over lines.
if ! out=$(MANWIDTH=80 man --warnings -l "$manpage" 2>&1 > /dev/null) || [ -n "$out" ]; then
    fail "man --warnings: $out"
fi
text=$(MANWIDTH=80 man -l "$manpage" 2> /dev/null)
head -n 1 <<< "$text" | grep -q '^COLV-DESKTOP(6)' || fail "manual page is not in section 6: $(head -n 1 <<< "$text")"
grep -q '^ *game over$' <<< "$text" || fail "manual page lacks the line 'game over'"
grep -q '^ *your score: N$' <<< "$text" || fail "manual page lacks the line 'your score: N'"
grep -q 'Escape' <<< "$text" || fail "manual page does not describe Escape"

# The icons: the PNG is 128 px square and both are the game's boxes, not an empty picture.
read -r width height < <(convert "$png" -format '%w %h\n' info:) || fail "icon is not a picture"
[ "${width:-}x${height:-}" = "128x128" ] || fail "icon is ${width:-?}x${height:-?}, not 128x128"
cmp -s "$svg" "$source/data/colvane3d.svg" || fail "installed SVG differs from data/colvane3d.svg"
# Each box shows the block's own colour on its front and a brighter top and
# side, as the game draws it: red, green and blue fronts, tops 0.3 brighter
# (4D = 77 of 255), sides 0.1 brighter (1A).
colours=$(convert "$png" -format %c histogram:info:- | grep -o '#[0-9A-F]\{6\}' | sort -u | tr '\n' ' ')
for c in FF0000 00FF00 0000FF FF4D4D 4DFF4D 4D4DFF FF1A1A 1AFF1A 1A1AFF; do
    case " $colours" in
        *" #${c}FF "* | *" #$c "*) ;;
        *) fail "128 px icon has no #$c face" ;;
    esac
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed files check out"
