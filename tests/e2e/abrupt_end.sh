#!/usr/bin/env bash
# Ends the program can take no part in, during a page of a fetch that answers late: its
# display gone (the X server it uses ends: Qt says the connection broke and calls exit),
# SIGKILL (kill -9, the OOM killer) and SIGQUIT (Ctrl+\, its default action kept). Once
# the late page would have come, and been appended had the page's command line lived on,
# the file still holds exactly the whole pages before it. A lost display ends the program
# as a quit does, but with status 1 and without a crash: no process of the running command
# line is left and its scratch folder is gone from the temporary folder the program was
# given. So it does when the display goes while the program waits for the user.
#
#   abrupt_end.sh APP_BINARY FAKE_SERVICE_BINARY WORK_DIR
source "$(dirname "$0")/lib.sh"

late_page=2      # this page of mentions is answered whole, but only after
late_seconds=4   # this long
fake_options=(--late-page "$late_page" --late-seconds "$late_seconds")
e2e_begin "$@"
ulimit -c 0   # SIGQUIT's default action writes a core file where the limit lets it

# Whether a process PID runs, zombies aside (not necessarily a child of this script).
alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [ -n "$state" ] && [[ "$state" != Z* ]]
}

late_page_setup

# label | how it ends (display: the X server the program uses ends; else a signal) |
# during (page: the late page; idle: the wait for the user) | exit status | whether the
# program cleans up (the line ended, the scratch folder gone)
cases=(
    "lost display during a page|display|page|1|yes"
    "lost display when idle|display|idle|1|yes"
    "SIGKILL during a page|KILL|page|137|no"
    "SIGQUIT during a page|QUIT|page|131|no"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r label how during expected_status cleans <<<"$entry"
    log "case: $label"
    # Each lost display on an X server of its own, ended by its PID; a case after it
    # needs a new one anyway.
    if [ "$how" = display ] || ! running "$x_pid"; then
        restart_x || exit 1
    fi
    new_user
    fresh_temporary
    store_key "$PW_KEY"
    out="$sdir/out/fetched mentions.txt"
    TMPDIR=$temporary open_with_stored_key || exit 1

    if [ "$during" = page ]; then
        fetch_to_late_page "$out" || exit 1
        if ! wait_for 10 curl_runs; then
            fail "no curl of the application runs during page $late_page"
            exit 1
        fi
    elif ! wait_for 10 no_curl_runs; then
        fail "a curl of the application still runs after the profile list at opening"
        exit 1
    fi

    procs=$(app_processes)
    groups=$(awk '{ print $2 }' <<<"$procs" | sort -u | tr '\n' ' ')
    shells=$(awk '$1 == $2 { print $1 }' <<<"$procs" | tr '\n' ' ')   # each line's /bin/sh leads its group
    log "the application's processes (pid pgid state command):" $(tr '\n' ';' <<<"$procs")
    if [ "$how" = display ]; then
        log "ending the X server $DISPLAY (pid $x_pid)"
        kill -TERM "$x_pid"
    else
        kill -s "$how" "$app_pid"
    fi
    if ! wait_for 5 exited_app; then
        fail "the application still runs 5 s after: $label"
        exit 1
    fi
    status=0
    wait "$app_pid" || status=$?
    app_pid=""
    log "$label: the application ended with status $status"
    if [ "$status" -ne "$expected_status" ]; then
        fail "$label: exit status $status, not $expected_status"
        exit 1
    fi

    # The rest of a line (the append) never runs without its shell.
    for shell in $shells; do
        if ! wait_for 2 eval '! alive "$shell"'; then
            fail "$label: the shell of the running command line (pid $shell) outlived the application"
            exit 1
        fi
    done
    if [ "$cleans" = yes ]; then
        if ! wait_for 2 none_left_in "$groups"; then
            fail "$label: processes of the command line outlived the application:" \
                $(left_in_groups "$groups" | tr '\n' ';')
            exit 1
        fi
        if ! temporary_empty; then
            fail "$label: left in TMPDIR:" $(ls -A "$temporary")
            exit 1
        fi
    fi

    if [ "$during" = page ]; then
        # Until well after the page would have come, and been appended had its line lived on.
        while (($(date +%s%N) - asked_at < (late_seconds + 2) * 1000000000)); do sleep 0.2; done
        if ! cmp -s "$sdir/expected.txt" "$out"; then
            fail "$label: the output file does not hold exactly the $late_page whole pages before the" \
                "late one; $(wc -l <"$out" 2>&1) lines; $(diff "$sdir/expected.txt" "$out" 2>&1 | head -n 5 | tr '\n' ' ')"
            exit 1
        fi
    fi
done
e2e_pass
