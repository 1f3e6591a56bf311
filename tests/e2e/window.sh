#!/usr/bin/env bash
# The window opens, is shown with the program's icon and quits with Ctrl+Q and status 0.
# Without a stored key a prompt may come with the window; it is dismissed first. Leaves
# the window's picture in WORK_DIR/window.png (scripts/update-screenshot.sh takes it from
# there). First, the Wayland platform chosen with no Wayland display there while the X
# display works: the one line names the platform that could not start, not the X display.
#
#   window.sh APP_BINARY FAKE_SERVICE_BINARY WORK_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

new_user
status=0
line=$(cd "$sdir/out" && timeout 20 env HOME="$sdir/home" XDG_CONFIG_HOME="$sdir/home/.config" \
    XDG_RUNTIME_DIR="$sdir/runtime" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$sdir/no-wayland-socket" \
    "$app_bin" 2>&1 >/dev/null) || status=$?
expected="This program could not open the display \"$sdir/no-wayland-socket\" (WAYLAND_DISPLAY) for the platform \"wayland\" (QT_QPA_PLATFORM): check that the desktop session (or Xvfb) is running."
if [ "$status" -ne 1 ] || [ "$line" != "$expected" ]; then
    fail "with the Wayland platform chosen and DISPLAY=$DISPLAY working: status $status, said: $line"
    exit 1
fi
log "the Wayland platform that cannot start beside a working X display is named: $line"

start_app
wait_opening || exit 1
if wait_dialog 5; then
    log "a dialog came with the window (\"$(window_name "$DIALOG")\"); dismissing it"
    shot prompt
    dismiss_dialog "opening" || exit 1
fi
wait_main_window || exit 1

# The window's icon is the program's, the file beside the program as installed (the build
# tree has the same layout): its size, and its shape pixel for pixel (the alpha; Qt
# premultiplies the colours, which may then round). Openbox gives a window without an
# icon a 48x48 one of its own.
icon_file=$(dirname "$app_bin")/../share/icons/hicolor/128x128/apps/pondwhirl-downloader.png
if ! picture_icon "$icon_file" >"$work/icon-file.txt"; then
    fail "no icon file at $icon_file"
    exit 1
fi
window_icon "$MAIN" >"$work/icon-window.txt"
if ! cmp -s "$work/icon-file.txt" "$work/icon-window.txt"; then
    fail "the window's icon (_NET_WM_ICON: $(head -n1 "$work/icon-window.txt" | tr " " x | grep . || echo none)) is not" \
        "$icon_file ($(head -n1 "$work/icon-file.txt" | tr " " x))"
    exit 1
fi
log "the window's icon is $icon_file ($(head -n1 "$work/icon-file.txt" | tr " " x))"
shot screen
shot_window "$work/window.png" && log "window screenshot $work/window.png"
quit_app || exit 1
e2e_pass
