#!/usr/bin/env bash
# The demo without a temporary folder to make its configuration directory in: TMPDIR names a
# folder that does not exist, then one where nothing can be made. Each time it must refuse with
# exit code 2 and a clear message, and leave the person's own settings as they were.
# Usage: RefusesWithoutATemporaryFolder.sh <vistrel_demo> <scenario> <scratch folder>
set -u
demo=$1 scenario=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/config/vistrel2"
echo '{"own": true}' > "$scratch/config/vistrel2/defaults.json"
status=0
for tmp in "$scratch/missing" /proc; do
  XDG_CONFIG_HOME="$scratch/config" TMPDIR="$tmp" "$demo" --scenario "$scenario" \
    --out "$scratch/out" > "$scratch/stdout" 2> "$scratch/stderr"
  code=$?
  if [ $code -ne 2 ]; then echo "TMPDIR=$tmp: exit code $code, expected 2"; status=1; fi
  if ! grep -qE '^vistrel_demo: (no temporary folder|cannot make a configuration directory)' \
      "$scratch/stderr"; then
    echo "TMPDIR=$tmp: no clear message:"; cat "$scratch/stderr"; status=1
  fi
  if [ "$(find "$scratch/config" -type f)" != "$scratch/config/vistrel2/defaults.json" ] ||
     [ "$(cat "$scratch/config/vistrel2/defaults.json")" != '{"own": true}' ]; then
    echo "TMPDIR=$tmp: the person's settings changed"; status=1
  fi
done
[ $status -eq 0 ] && echo "refused without a temporary folder"
exit $status
