# shellcheck shell=bash
# A throwaway ssh server for the tests, sourced by parallel_test.sh.
#
#   start_sshd DIR   starts sshd on 127.0.0.1 at a free port, with a host key and a user key made
#                    in DIR, and writes DIR/ssh_config, in which the hosts h1 and h2 both lead to
#                    it as the current user; sets SSHD_PID and SSH_CONFIG
#   stop_sshd        stops that sshd by its pid
#
# Nothing outside DIR is configured; the sessions' TMPDIR is DIR/tmp, so that what a job leaves
# there is seen by the tests and never mixed with the machine's /tmp. sshd run by root needs its privilege separation folder,
# /run/sshd, which Debian's service creates at its start; it is created the same way if missing.

SSHD_PID=
SSH_CONFIG=

start_sshd() {
  local dir=$1 sshd port
  sshd=$(command -v sshd || echo /usr/sbin/sshd)
  [ -x "$sshd" ] || { echo "sshd is not installed (openssh-server; tools/install-deps)" >&2; return 1; }
  mkdir -p "$dir"
  rm -f "$dir/host_key" "$dir/host_key.pub" "$dir/user_key" "$dir/user_key.pub"
  ssh-keygen -q -t ed25519 -N '' -C partscore-test-host -f "$dir/host_key" || return 1
  ssh-keygen -q -t ed25519 -N '' -C partscore-test-user -f "$dir/user_key" || return 1
  cp "$dir/user_key.pub" "$dir/authorized_keys"
  mkdir -p "$dir/tmp"
  if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then mkdir -m 0755 /run/sshd; fi
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    cat >"$dir/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $(id -un)
UsePAM no
StrictModes no
X11Forwarding no
AllowTcpForwarding no
MaxStartups 100
MaxSessions 100
LogLevel ERROR
SetEnv TMPDIR=$dir/tmp
CONF
    cat >"$dir/ssh_config" <<CONF
Host h1 h2
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $dir/user_key
  IdentitiesOnly yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  GlobalKnownHostsFile /dev/null
  BatchMode yes
  LogLevel ERROR
  ConnectTimeout 10
CONF
    "$sshd" -D -f "$dir/sshd_config" -E "$dir/sshd.log" &
    SSHD_PID=$!
    SSH_CONFIG=$dir/ssh_config
    for _ in $(seq 1 50); do
      kill -0 "$SSHD_PID" 2>/dev/null || break
      if ssh -F "$SSH_CONFIG" h1 true 2>/dev/null; then return 0; fi
      sleep 0.1
    done
    # The port was taken or sshd did not come up: try another port.
    kill "$SSHD_PID" 2>/dev/null
    wait "$SSHD_PID" 2>/dev/null
    SSHD_PID=
  done
  echo "could not start sshd; its log:" >&2
  cat "$dir/sshd.log" >&2
  return 1
}

stop_sshd() {
  if [ -n "$SSHD_PID" ]; then
    kill "$SSHD_PID" 2>/dev/null
    wait "$SSHD_PID" 2>/dev/null
    SSHD_PID=
  fi
}
