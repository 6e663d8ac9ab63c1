#!/bin/sh
# empty_tmp.sh COMMAND...: runs COMMAND with an empty /tmp of its own (a tmpfs in a private
# mount namespace), as on a fresh machine; exits 77 (skipped) where that cannot be made.
[ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1 || exit 77
unshare -m --propagation private true 2>/dev/null || exit 77
exec unshare -m --propagation private sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp && exec "$@"' sh "$@"
