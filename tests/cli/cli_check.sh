#!/bin/sh
# cli_check.sh CODE STREAM PATTERN COMMAND...: runs COMMAND, passes when it
# exits with CODE and STREAM (stdout or stderr) matches the grep PATTERN.
expected=$1 stream=$2 pattern=$3
shift 3
out=$(mktemp) err=$(mktemp)
"$@" >"$out" 2>"$err"
code=$?
status=0
if [ "$code" -ne "$expected" ]; then
  echo "exit status $code, expected $expected"
  status=1
fi
if [ "$stream" = stdout ]; then file=$out; else file=$err; fi
if ! grep -q -e "$pattern" "$file"; then
  echo "$stream does not match: $pattern"
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"
fi
rm -f "$out" "$err"
exit $status
