# shellcheck shell=bash
# Sourced by the scripts that run the Windows programs under wine. wine_session_start PREFIX
# starts a display of the session's own (wine 8 makes no window without an X server) and a wine
# server for PREFIX, set up by wine-settings.reg, and stops both when the calling script ends,
# however it ends.

wine_session_settings=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-settings.reg
wine_session_xvfb=
wine_session_xvfb_pid_file=

# A screen as common Windows machines have, in true colour: at other depths wine draws in
# fewer colours and at 8 bits it makes no windows at all.
wine_session_screen=1920x1080x24

wine_session_stop() {
    if [ -n "${WINEPREFIX:-}" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    if [ -n "$wine_session_xvfb" ]; then
        kill "$wine_session_xvfb" 2>/dev/null || true
        wait "$wine_session_xvfb" 2>/dev/null || true
        rm -f "$wine_session_xvfb_pid_file"
        wine_session_xvfb=
    fi
}

# Ends the X server that an interrupted session of the same prefix left behind, if it is still
# one (its process number is kept in the prefix).
wine_session_stop_stale_display() {
    local pid
    pid=$(cat "$wine_session_xvfb_pid_file" 2>/dev/null) || return 0
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -f "$wine_session_xvfb_pid_file"
}

# Starts Xvfb on a display no one uses and exports DISPLAY once it accepts connections: Xvfb
# picks the number itself and writes it to the pipe only when it is ready, and the pipe ends
# empty if it cannot start.
wine_session_start_display() {
    local pipe_dir number
    wine_session_stop_stale_display
    pipe_dir=$(mktemp -d)
    mkfifo "$pipe_dir/display"
    Xvfb -displayfd 3 -screen 0 "$wine_session_screen" -nolisten tcp -noreset \
        3>"$pipe_dir/display" >/dev/null 2>&1 &
    wine_session_xvfb=$!
    if ! read -r number <"$pipe_dir/display"; then
        rm -rf "$pipe_dir"
        echo "wine-session.sh: Xvfb did not start" >&2
        return 1
    fi
    rm -rf "$pipe_dir"
    echo "$wine_session_xvfb" >"$wine_session_xvfb_pid_file"
    export DISPLAY=:$number
}

# The wine server is started first and kept up, so that no program waits for one to start or
# to go away. Its system programs (services.exe and the rest) are started here too, with no
# output: the first wine program to run starts them, and they would hold its standard output
# open (CTest would wait for the test that started them until its time limit). They connect to
# the display when they start, so the display comes first. A server left by an interrupted run
# goes first, whatever it was started from.
wine_session_start() {
    export WINEPREFIX=$1 WINEDEBUG=-all
    mkdir -p "$WINEPREFIX"
    trap wine_session_stop EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    wineserver -k 2>/dev/null || true
    wineserver -w
    wine_session_xvfb_pid_file=$WINEPREFIX/xvfb.pid
    wine_session_start_display
    wineserver -p
    wineboot --init </dev/null >/dev/null 2>&1
    wine reg import "Z:$wine_session_settings" >/dev/null
    wine_session_link_fonts
}

# Wine 8 looks for its own fonts (Marlett, which draws the arrows, check marks and caption
# buttons, and Tahoma, the system's dialog font) under a path of Debian's layout that it cannot
# open, and draws letters in their place; in the prefix's Fonts folder it finds them.
wine_session_link_fonts() {
    local font
    for font in /usr/share/wine/fonts/*; do
        ln -sfn "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
}
