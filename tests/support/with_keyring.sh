#!/bin/sh
# Runs a test program with a desktop keyring of its own: under
# dbus-run-session, with gnome-keyring-daemon's Secret Service unlocked in a
# temporary home (so the user's keyring is never touched). Exit 77 (skipped)
# when the daemon cannot start.
home=$(mktemp -d) || exit 77
export XDG_DATA_HOME="$home" HOME="$home"
printf 'test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 77
VELTRIM_TEST_KEYRING=1 "$@"
status=$?
rm -rf "$home"
exit $status
