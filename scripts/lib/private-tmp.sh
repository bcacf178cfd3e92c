# Sourced by scripts/test and scripts/sanitize.
# run_with_private_tmp NAME COMMAND...: runs COMMAND with a temporary folder of its own and fails when anything
# is left in it afterwards. As root the folder is mounted over /tmp in a mount namespace of the command's own,
# so a file that another program writes into the system's /tmp meanwhile is never counted, while one that a
# test process writes there (a PostgreSQL driver trace, a Qt runtime folder) is. Elsewhere TMPDIR points at the
# folder instead: that catches only what honours TMPDIR, and the run says so.
run_with_private_tmp()
{
    local name="$1"
    shift
    local dir status=0
    dir="$(mktemp -d "/tmp/tavrolin-$name.XXXXXX")"
    # Dovecot's mail user and the postgres user write their own files in it, as in /tmp.
    chmod 1777 "$dir"
    if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
        unshare --mount --propagation private -- \
            sh -c 'mount --bind "$0" /tmp && export TMPDIR=/tmp && exec "$@"' "$dir" "$@" || status=$?
    else
        echo "$name: no private mount of /tmp here (it needs root); TMPDIR=$dir instead, so a file written" \
            "into /tmp itself by a test process is not seen"
        TMPDIR="$dir" "$@" || status=$?
    fi
    local left
    left="$(find "$dir" -mindepth 1 -maxdepth 1 -printf '  %f\n' | sort)"
    if [ -n "$left" ]; then
        echo "$name: the tests left $(printf '%s\n' "$left" | wc -l) item(s) in their temporary folder $dir:"
        printf '%s\n' "$left"
        [ "$status" -ne 0 ] || status=1
    else
        rmdir "$dir"
    fi
    return "$status"
}
