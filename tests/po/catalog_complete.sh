#!/usr/bin/env bash
# Every key of the template is translated in every catalog: none missing,
# none left empty or fuzzy. Usage: catalog_complete.sh TEMPLATE PO...
set -euo pipefail
pot=$1
shift
status=0
for po in "$@"; do
  if ! msgcmp "$po" "$pot"; then
    echo "$po lacks keys of $pot" >&2
    status=1
  fi
  left=$(msgattrib --untranslated --only-fuzzy --no-obsolete "$po" 2>/dev/null; msgattrib --untranslated "$po")
  if [ -n "$left" ]; then
    printf '%s: untranslated or fuzzy entries:\n%s\n' "$po" "$left" >&2
    status=1
  fi
done
exit "$status"
