#!/usr/bin/env bash
# Makes a throwaway simulated Mac in DIR: Tesvar installed at
# /Applications/Tesvar.app (a stand-in program that quits when asked), a
# stand-in /usr/bin/tccutil that logs what it is asked to DIR/tccutil.log,
# and a home folder with some fonts and documents that must survive.
#
#   scripts/make-sim-mac.sh DIR STAND_IN_EXECUTABLE
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 DIR STAND_IN_EXECUTABLE" >&2; exit 2; }
root=$1
stand_in=$2
user_home="/Users/${USER:-you}"

app="$root/Applications/Tesvar.app"
mkdir -p "$app/Contents/MacOS" "$root/usr/bin" \
         "$root$user_home/Documents" "$root$user_home/Library/Fonts"
cp "$stand_in" "$app/Contents/MacOS/Tesvar"
cat > "$app/Contents/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.dorvane.tesvar</string>
	<key>CFBundleExecutable</key>
	<string>Tesvar</string>
	<key>CFBundleName</key>
	<string>Tesvar</string>
</dict>
</plist>
PLIST

log="$root/tccutil.log"
cat > "$root/usr/bin/tccutil" <<TOOL
#!/bin/sh
# Stands in for macOS's tccutil: logs the request and confirms it.
echo "tccutil \$*" >> '$log'
exit 0
TOOL
chmod 755 "$root/usr/bin/tccutil"

echo "Tesvar Sans" > "$root$user_home/Library/Fonts/Tesvar Sans.ttf"
echo "My notes" > "$root$user_home/Documents/notes.txt"
echo "$user_home"
