# Shell helpers for a private Dovecot on 127.0.0.1 (demo and benchmark). Source this file.
# mailbox_start DIR       starts Dovecot with its files in DIR; sets MAILBOX_IMAP_PORT, MAILBOX_POP3_PORT, and
#                         MAILBOX_IMAPS_PORT, MAILBOX_POP3S_PORT (implicit TLS) with MAILBOX_CA_FILE, the CA
#                         that signed the server's certificate for 127.0.0.1
# mailbox_add_user USER PASSWORD
# mailbox_add_message USER FILE [FLAGS]   delivers a message file into the user's INBOX (maildir)
# mailbox_stop

mailbox_free_port() {
  local port
  while :; do
    port=$(( 20000 + RANDOM % 30000 ))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}

mailbox_start() {
  MAILBOX_DIR=$1
  mkdir -p "$MAILBOX_DIR"/{run,state,home}
  chmod 755 "$(dirname "$MAILBOX_DIR")"
  chmod 755 "$MAILBOX_DIR" "$MAILBOX_DIR/home"
  : > "$MAILBOX_DIR/users"
  MAILBOX_IMAP_PORT=$(mailbox_free_port)
  MAILBOX_POP3_PORT=$(mailbox_free_port)
  MAILBOX_IMAPS_PORT=$(mailbox_free_port)
  MAILBOX_POP3S_PORT=$(mailbox_free_port)
  mailbox_make_certificate "$MAILBOX_DIR/tls"
  local internal=""
  if [ "$(id -u)" -ne 0 ]; then
    internal="default_internal_user = $(id -un)
default_login_user = $(id -un)"
  fi
  cat > "$MAILBOX_DIR/dovecot.conf" <<CONF
instance_name = tavrolin-$$
base_dir = $MAILBOX_DIR/run
state_dir = $MAILBOX_DIR/state
log_path = $MAILBOX_DIR/dovecot.log
protocols = imap pop3
listen = 127.0.0.1
ssl = yes
ssl_cert = <$MAILBOX_DIR/tls/server.pem
ssl_key = <$MAILBOX_DIR/tls/server.key
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
mail_location = maildir:~/Maildir
first_valid_uid = 1
first_valid_gid = 1
pop3_uidl_format = %08Xu%08Xv
$internal
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $MAILBOX_DIR/users
}
userdb {
  driver = passwd-file
  args = username_format=%u $MAILBOX_DIR/users
}
service imap-login {
  inet_listener imap {
    address = 127.0.0.1
    port = $MAILBOX_IMAP_PORT
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = $MAILBOX_IMAPS_PORT
    ssl = yes
  }
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $MAILBOX_POP3_PORT
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = $MAILBOX_POP3S_PORT
    ssl = yes
  }
}
CONF
  /usr/sbin/dovecot -c "$MAILBOX_DIR/dovecot.conf"
  local i
  for i in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$MAILBOX_IMAP_PORT") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "Dovecot did not start:" >&2
  cat "$MAILBOX_DIR/dovecot.log" >&2
  return 1
}

# A CA of its own and the server's certificate for 127.0.0.1, valid for two days.
mailbox_make_certificate() {  # DIR
  local dir=$1
  mkdir -p "$dir"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 2 \
    -subj "/CN=Tavrolin test CA" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$dir/server.key" -out "$dir/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' > "$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -out "$dir/server.pem" -days 2 -extfile "$dir/server.ext" 2>/dev/null
  MAILBOX_CA_FILE=$dir/ca.pem
}

mailbox_owner() {
  if [ "$(id -u)" -eq 0 ]; then echo "65534:65534"; else echo "$(id -u):$(id -g)"; fi
}

mailbox_add_user() {
  local user=$1 password=$2 owner
  owner=$(mailbox_owner)
  local home="$MAILBOX_DIR/home/$user"
  mkdir -p "$home/Maildir"/{cur,new,tmp}
  chown -R "$owner" "$home"
  echo "$user:{PLAIN}$password:${owner%%:*}:${owner##*:}::$home::" >> "$MAILBOX_DIR/users"
}

MAILBOX_COUNTER=0
mailbox_add_message() {
  local user=$1 file=$2 flags=${3:-}
  MAILBOX_COUNTER=$((MAILBOX_COUNTER + 1))
  local name; name=$(printf "%s.M%07dP%s.tavrolin" "$(date +%s)" "$MAILBOX_COUNTER" "$$")
  local target="$MAILBOX_DIR/home/$user/Maildir/cur/$name:2,$flags"
  cp "$file" "$target"
  chown "$(mailbox_owner)" "$target"
}

mailbox_stop() {
  [ -n "${MAILBOX_DIR:-}" ] || return 0
  /usr/sbin/dovecot -c "$MAILBOX_DIR/dovecot.conf" stop 2>/dev/null || true
}
