#!/usr/bin/env bash
# A preferences file that is a FIFO, or a link to one: the program starts all the same and
# reads it as no key, so the first-start prompt shows; nothing waits for a writer. While
# the prompt is up, SIGTERM ends the program with status 0. A key validated then replaces
# the FIFO (or the link) with the stored key, and a link's FIFO stays as it was.
#
#   prefs_fifo.sh APP_BINARY FAKE_SERVICE_BINARY WORK_DIR
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

# make_fifo_prefs fifo|link: the preferences file as a FIFO, or as a link to one beside
# the home folder; sets FIFO to the FIFO's path.
make_fifo_prefs() {
    FIFO=$(prefs_file)
    if [ "$1" = link ]; then
        FIFO=$sdir/fifo
        rm -f -- "$FIFO"
        ln -s -- "$FIFO" "$(prefs_file)"
    fi
    mkfifo -m 600 -- "$FIFO"
}

# The prompt of a first start, within 20 s of the start.
wait_prompt() {
    wait_opening || return 1
    if ! wait_dialog 20; then
        fail "no key prompt within 20 s with $1 as the preferences file"
        return 1
    fi
    log "with $1 as the preferences file, the prompt shows: \"$(window_name "$DIALOG")\""
}

for kind in fifo link; do
    what="a FIFO"
    [ "$kind" = link ] && what="a link to a FIFO"

    # a. The prompt shows; SIGTERM while it is up ends the program.
    new_user
    make_fifo_prefs "$kind"
    start_app
    wait_prompt "$what" || exit 1
    shot "prompt-$kind"
    end_by "the prompt over $what" kill -TERM "$app_pid" || exit 1
    if [ ! -p "$FIFO" ]; then
        fail "the FIFO ($what) did not stay as it was"
        exit 1
    fi

    # b. The key typed and validated replaces the preferences file.
    new_user
    make_fifo_prefs "$kind"
    start_app
    wait_prompt "$what" || exit 1
    dismiss_dialog "key prompt" || exit 1
    wait_main_window || exit 1
    focus "$MAIN" || true
    press ctrl+a
    type_text "$PW_KEY"
    press Tab Tab Tab space
    if ! wait_dialog 20; then
        fail "no message after pressing the button with a valid key ($what)"
        exit 1
    fi
    dismiss_dialog "\"API Key Validated!\"" || exit 1
    prefs_record "$PW_KEY" >"$sdir/expected-prefs"
    if ! wait_for 20 sh -c '[ -f "$1" ] && [ ! -L "$1" ] && cmp -s "$2" "$1"' sh "$(prefs_file)" "$sdir/expected-prefs"; then
        fail "the validated key did not replace $what with a file holding it: $(ls -l "$(prefs_file)")"
        exit 1
    fi
    if [ "$kind" = link ] && [ ! -p "$FIFO" ]; then
        fail "the FIFO the link pointed to did not stay as it was"
        exit 1
    fi
    quit_app || exit 1
done
e2e_pass
