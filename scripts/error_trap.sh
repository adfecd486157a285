# Sourced by the project's scripts: a script that stops says why, in one
# line, naming the command that failed; a shell that it starts says it once.
# shellcheck shell=bash
set -E
trap 'QV_STATUS=$?; [ -n "${QV_STOPPED:-}" ] || { QV_STOPPED=1; echo "${0##*/}: stopped: \"$BASH_COMMAND\" failed with status $QV_STATUS (line $LINENO)" >&2; }' ERR
