#!/usr/bin/env bash
# Lays out a simulated Mac in DIR, the one layout that the try-out and the
# tests share: /Applications, /usr/bin, /private/var with /var a link to it
# (as on a Mac), and the user's home, /Users/tester. With a stand-in
# program, it also installs Tesvar at /Applications/Tesvar.app (the
# stand-in, which checks in as it starts and quits when asked), a stand-in
# /usr/bin/tccutil that logs what it is asked to DIR/tccutil.log, and a few
# fonts and documents in the home that must survive. It prints the home.
#
#   scripts/make-sim-mac.sh DIR [STAND_IN_EXECUTABLE]
set -euo pipefail
[ $# -eq 1 ] || [ $# -eq 2 ] ||
  { echo "usage: $0 DIR [STAND_IN_EXECUTABLE]" >&2; exit 2; }
root=$1
user_home=/Users/tester

mkdir -p "$root/Applications" "$root/usr/bin" "$root/private/var" \
         "$root$user_home"
ln -sfn private/var "$root/var"
if [ $# -eq 1 ]; then
  echo "$user_home"
  exit 0
fi

app="$root/Applications/Tesvar.app"
mkdir -p "$app/Contents/MacOS" "$root$user_home/Documents" \
         "$root$user_home/Library/Fonts"
cp "$2" "$app/Contents/MacOS/Tesvar"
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
# Stands in for macOS's tccutil: logs the request and confirms it, and
# confirms nothing it could not log.
echo "tccutil \$*" >> '$log' || exit 1
TOOL
chmod 755 "$root/usr/bin/tccutil"

echo "Tesvar Sans" > "$root$user_home/Library/Fonts/Tesvar Sans.ttf"
echo "My notes" > "$root$user_home/Documents/notes.txt"
echo "$user_home"
