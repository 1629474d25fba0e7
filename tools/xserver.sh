#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The one way the benches and the tests start an X server: Xvfb on a free
# display (it picks one itself, so starts never race), printed as ":N" once it
# takes clients. It lives until its standard input closes or it is signalled.
#   tools/xserver.sh [WIDTHxHEIGHT]
size=${1:-1280x1024}
fifo=$(mktemp -u) && mkfifo "$fifo" || exit 1
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$fifo"' EXIT
trap 'exit 1' INT TERM HUP
read -r number <"$fifo" || exit 1
echo ":$number"
cat >/dev/null
