#!/usr/bin/env bash
# Ending the program from outside: SIGTERM (a logout, kill), SIGINT (Ctrl+C in its
# terminal) and SIGHUP (its terminal closed), each sent with kill during a page of a fetch
# that answers late, when the program waits for the user, and during a page again over and
# over until the program has ended (a closing terminal may send SIGHUP twice). Each time
# the program ends within seconds with status 0 as a quit does and shows nothing more, no
# process of the running command line is left, its scratch folder is gone from the
# temporary folder the program was given, and once the late page would have come the file
# still holds exactly the whole pages before it.
#
# Then the signals a launcher may pass on (SIGCHLD ignored, as some launchers and service
# managers leave it, or blocked): the program still runs its command lines, and a good key
# is validated and stored.
#
#   signals.sh APP_BINARY FAKE_SERVICE_BINARY WORK_DIR
source "$(dirname "$0")/lib.sh"

late_page=2      # this page of mentions is answered whole, but only after
late_seconds=4   # this long
fake_options=(--late-page "$late_page" --late-seconds "$late_seconds")
e2e_begin "$@"

# Whether the process PID ignores signal SIG (as one started in the background by a shell
# without job control, or by nohup, may): the program then rightly keeps ignoring it.
ignores() {
    local mask number
    mask=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$1/status") || return 1
    number=$(kill -l "$2")
    (((16#$mask >> (number - 1)) & 1))
}

late_page_setup

# send_until_ended SIGNAL: sends it over and over, as fast as the shell can, until the
# application has ended (5 s at most), so that every moment of its shut-down gets one.
# Builtins only: a process started between two would leave a gap.
send_until_ended() {
    local stat deadline=$((SECONDS + 5))
    while ((SECONDS < deadline)); do
        kill -s "$1" "$app_pid" 2>/dev/null || return 0
        read -r stat <"/proc/$app_pid/stat" || return 0
        stat=${stat##*) }
        [ "${stat%% *}" != Z ] || return 0
    done
}

for signal in TERM INT HUP; do
    # a. During the late page of a fetch, once; c. the same, sent until the program has
    # ended.
    for times in once until-ended; do
        new_user
        fresh_temporary
        store_key "$PW_KEY"
        out="$sdir/out/fetched mentions.txt"
        TMPDIR=$temporary open_with_stored_key || exit 1
        if ignores "$app_pid" "$signal"; then
            log "SIG$signal is ignored by whoever started this test, so the program keeps ignoring it: skipped"
            quit_app || exit 1
            continue 2
        fi
        fetch_to_late_page "$out" || exit 1
        if [ "$times" = once ]; then
            end_during "page $late_page of a fetch" kill -s "$signal" "$app_pid" || exit 1
        else
            end_during "page $late_page of a fetch, sent until the end" send_until_ended "$signal" || exit 1
        fi
        if ! temporary_empty; then
            fail "SIG$signal ($times) left in TMPDIR:" $(ls -A "$temporary")
            exit 1
        fi
        # Until well after the page would have come, and been appended had its line lived on.
        while (($(date +%s%N) - asked_at < (late_seconds + 2) * 1000000000)); do sleep 0.2; done
        if ! cmp -s "$sdir/expected.txt" "$out"; then
            fail "after SIG$signal ($times) the output file does not hold exactly the $late_page whole pages" \
                "before the late one; $(wc -l <"$out" 2>&1) lines;" \
                "$(diff "$sdir/expected.txt" "$out" 2>&1 | head -n 5 | tr '\n' ' ')"
            exit 1
        fi
    done

    # b. While the program waits for the user.
    new_user
    fresh_temporary
    store_key "$PW_KEY"
    TMPDIR=$temporary open_with_stored_key || exit 1
    if ! wait_for 10 no_curl_runs; then
        fail "a curl of the application still runs after the profile list at opening"
        exit 1
    fi
    end_by "the wait for the user" kill -s "$signal" "$app_pid" || exit 1
    if ! temporary_empty; then
        fail "SIG$signal when idle left in TMPDIR:" $(ls -A "$temporary")
        exit 1
    fi
done

# Started by a launcher that leaves SIGCHLD ignored or blocked: each command line is still
# waited for, so a good key is validated (and stored), not told unreachable.
# label | the launcher (perl, which runs the program with exec) | the line of
# /proc/PID/status that shows SIGCHLD so in what the launcher starts
launchers=(
    "SIGCHLD ignored|\$SIG{CHLD} = 'IGNORE'; exec @ARGV or die|SigIgn"
    "SIGCHLD blocked|use POSIX; sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGCHLD)) or die; exec @ARGV or die|SigBlk"
)
for entry in "${launchers[@]}"; do
    IFS='|' read -r label perl_code field <<<"$entry"
    log "case: started with $label"
    app_launcher=(perl -e "$perl_code")
    # The launcher does what it says.
    mask=$("${app_launcher[@]}" sed -n "s/^$field:[[:space:]]*//p" /proc/self/status)
    if [ -z "$mask" ] || ! (((16#$mask >> ($(kill -l CHLD) - 1)) & 1)); then
        fail "the launcher for \"$label\" does not leave SIGCHLD so ($field: $mask)"
        exit 1
    fi
    start_without_key || exit 1
    dismiss_dialog "key prompt" || exit 1
    wait_main_window || exit 1
    lists_before=$(request_count "/api/profile/list_all?api_key=$PW_KEY\$")
    focus "$MAIN" || true
    press ctrl+a
    type_text "$PW_KEY"
    press Tab Tab Tab space
    if ! wait_dialog 20; then
        fail "started with $label: no message after pressing the button with a valid key"
        exit 1
    fi
    shot "validated-$run_count"
    dismiss_dialog "validation" || exit 1
    prefs_record "$PW_KEY" >"$sdir/expected-prefs"
    if ! wait_for 20 cmp -s "$sdir/expected-prefs" "$(prefs_file)"; then
        fail "started with $label: the valid key was not validated and stored" \
            "($(request_count "/api/profile/list_all?api_key=$PW_KEY\$") profile lists asked, $lists_before before)"
        exit 1
    fi
    quit_app || exit 1
    app_launcher=()
done
e2e_pass
