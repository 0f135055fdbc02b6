#!/usr/bin/env bash
# Starts and stops the real mail servers the mail tests talk to: Dovecot for
# POP3 and OpenSMTPD for SMTP, both on 127.0.0.1 on free high ports, with
# every file in one folder of the caller's.
#
#   mailservers.sh start DIR [USER:PASSWORD ...]
#       makes DIR (which must not exist yet or be empty), starts both servers
#       and writes DIR/servers.env:
#           POP3_PORT=... SMTP_PORT=... MAILDIR=DIR/mail DOVECOT_PID=... SMTPD_PID=...
#       Each user gets a maildir DIR/mail/USER (owned by uid 65534, as the
#       servers deliver and read as that user). SMTP accepts every recipient
#       but one and delivers to DIR/mail/<local part>, so what is sent to
#       alice@anything can be fetched by POP3 as alice; RCPT TO refuses the
#       local part "refused" (refused@anything) with a 5xx reply. Delivery
#       happens shortly after the SMTP session: wait for the file, never
#       sleep.
#   mailservers.sh stop DIR
#       stops both servers by process id and waits for them to end.
#
# OpenSMTPD has one spool and one control socket per machine, so one
# instance runs at a time: a second start waits (up to 120 s) until the
# first has been stopped. Needs root (the servers switch users).
set -euo pipefail

die() { echo "mailservers: $*" >&2; exit 1; }

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

wait_port() {
  local port=$1 pid=$2
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || return 1
    if python3 -c "import socket,sys; s=socket.socket(); s.settimeout(0.2); sys.exit(s.connect_ex(('127.0.0.1',$port)))" 2>/dev/null; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

start() {
  local dir=$1; shift
  [ "$(id -u)" -eq 0 ] || die "the servers need root"
  command -v /usr/sbin/dovecot >/dev/null || die "dovecot is not installed (scripts/install-deps.sh)"
  command -v /usr/sbin/smtpd >/dev/null || die "opensmtpd is not installed (scripts/install-deps.sh)"
  mkdir -p "$dir"
  [ -z "$(ls -A "$dir")" ] || die "$dir is not empty"
  dir=$(cd "$dir" && pwd)
  chmod 755 "$dir"
  mkdir -p "$dir/run" "$dir/mail"
  : > "$dir/users"
  chgrp dovecot "$dir/users"
  chmod 640 "$dir/users"  # read by the authentication process, as user dovecot
  for entry in "$@"; do
    local user=${entry%%:*} password=${entry#*:}
    printf '%s:{PLAIN}%s\n' "$user" "$password" >> "$dir/users"
    mkdir -p "$dir/mail/$user/new" "$dir/mail/$user/cur" "$dir/mail/$user/tmp"
  done
  chown -R 65534:65534 "$dir/mail"

  local pop3 smtp
  pop3=$(free_port)
  smtp=$(free_port)
  while [ "$smtp" = "$pop3" ]; do smtp=$(free_port); done

  cat > "$dir/dovecot.conf" <<CONF
base_dir = $dir/run
log_path = $dir/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
auth_failure_delay = 0
mail_location = maildir:$dir/mail/%u
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $dir/users
}
userdb {
  driver = static
  args = uid=65534 gid=65534 home=$dir/mail/%u
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $pop3
  }
}
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
CONF

  printf '@ nobody\n' > "$dir/vusers"
  cat > "$dir/smtpd.conf" <<CONF
table vusers file:$dir/vusers
listen on 127.0.0.1 port $smtp
action "local" maildir "$dir/mail/%{rcpt.user}" virtual <vusers>
match from any for rcpt-to regex "^refused@" reject
match from any for any action "local"
CONF

  /usr/sbin/dovecot -c "$dir/dovecot.conf" -F > "$dir/dovecot.out" 2>&1 &
  local dovecot=$!
  wait_port "$pop3" "$dovecot" || { cat "$dir/dovecot.out" "$dir/dovecot.log" >&2 2>/dev/null; kill "$dovecot" 2>/dev/null; die "dovecot did not start"; }

  # One OpenSMTPD per machine: the lock is held for as long as it runs.
  # The spool is emptied before each start so nothing queued by an earlier
  # run is delivered into this one.
  (
    exec 9> /run/lock/desksuite-smtpd.lock
    flock -w 120 9 || { echo "another OpenSMTPD is still running" >&2; exit 1; }
    rm -rf /var/spool/smtpd
    mkdir -m 711 /var/spool/smtpd
    exec /usr/sbin/smtpd -d -f "$dir/smtpd.conf"
  ) > "$dir/smtpd.out" 2>&1 &
  local smtpd=$!
  wait_port "$smtp" "$smtpd" || { cat "$dir/smtpd.out" >&2; kill "$smtpd" "$dovecot" 2>/dev/null; die "opensmtpd did not start"; }

  cat > "$dir/servers.env" <<ENV
POP3_PORT=$pop3
SMTP_PORT=$smtp
MAILDIR=$dir/mail
DOVECOT_PID=$dovecot
SMTPD_PID=$smtpd
ENV
}

stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
}

stop() {
  local dir=$1
  [ -f "$dir/servers.env" ] || die "no servers.env in $dir"
  # shellcheck disable=SC1091
  . "$dir/servers.env"
  stop_pid "$SMTPD_PID"
  stop_pid "$DOVECOT_PID"
}

case "${1:-}" in
  start) [ $# -ge 2 ] || die "usage: mailservers.sh start DIR [USER:PASSWORD ...]"; shift; start "$@" ;;
  stop) [ $# -eq 2 ] || die "usage: mailservers.sh stop DIR"; stop "$2" ;;
  *) die "usage: mailservers.sh start DIR [USER:PASSWORD ...] | stop DIR" ;;
esac
