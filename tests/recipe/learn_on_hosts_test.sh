#!/usr/bin/env bash
# End-to-end test of scripts/learn_on_hosts.sh on this machine: the learners it spreads with GNU
# parallel and combines must be those of tessel_learn --learners, byte for byte, whether they run
# as ':' (no ssh) or through ssh to 127.0.0.1. The ssh path runs when we are root and sshd is
# installed: a private sshd on a free port of 127.0.0.1 with keys made here, its own config, and
# nothing of ~/.ssh read or written.
#
#   learn_on_hosts_test.sh TESSEL TESSEL_CFG TESSEL_GRAMMAR TESSEL_LEARN RECIPE EXAMPLES_DIR
set -euo pipefail

tessel=$1 cfg=$2 grammar=$3 learn=$4 recipe=$5 examples=$6
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tessel-recipe-XXXXXX")
sshd_pid=""
finish() {
  if [ -n "$sshd_pid" ]; then kill "$sshd_pid" 2>/dev/null || true; wait "$sshd_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME=$tmp/home # GNU parallel keeps ~/.parallel; not in the user's home
mkdir -p "$HOME"
unset SSH_AUTH_SOCK PARALLEL PARALLEL_SSH
export TESSEL_LEARN=$learn
switches=(--window-length 5 --min-significance 0.99)

# A project of 300 sentences of the toy grammar, and the learners of one machine to compare with.
(cd "$tmp" && mkdir target proj &&
  cd target && "$cfg" -g "$examples/toy_grammar.txt" -l "$examples/toy_lexicon.txt" -o toy >/dev/null)
"$grammar" generate "$tmp/target" -n 300 --seed 7 2>/dev/null >"$tmp/sentences.txt"
sed 's/$/ #/' "$tmp/sentences.txt" >"$tmp/corpus.txt"
(cd "$tmp/proj" && "$tessel" -f ../corpus.txt -o c >/dev/null)
"$learn" --project "$tmp/proj" --learners 3 --seed 11 --output "$tmp/ref" --quiet "${switches[@]}" >/dev/null

# OUT holds the learners of the reference byte for byte and reads as one grammar.
check_output() {
  local out=$1
  for k in 1 2 3; do
    for f in patterns.dat graph.dat c.idx; do
      cmp -s "$out/learner-$k/$f" "$tmp/ref/learner-$k/$f" || fail "$out/learner-$k/$f differs from tessel_learn --learners 3"
    done
  done
  head -n 20 "$tmp/sentences.txt" | "$grammar" parse "$out" >"$tmp/parsed" 2>"$tmp/parse.err" ||
    fail "tessel_grammar parse $out: $(cat "$tmp/parse.err")"
  grep -q 'Accepted 20 of 20' "$tmp/parse.err" || fail "parse $out: $(cat "$tmp/parse.err")"
}

# Scratch directories beside OUT (and on the hosts) are gone after every run, failed or not.
check_no_scratch() {
  local dir=$1
  if ls -A "$dir" | grep -q 'learn_on_hosts'; then fail "scratch left in $dir: $(ls -A "$dir" | grep learn_on_hosts)"; fi
}

bash "$recipe" -H : -n 3 -s 11 -o "$tmp/local" "$tmp/proj" "${switches[@]}" >"$tmp/log" 2>&1 ||
  fail "the recipe with -H : failed: $(cat "$tmp/log")"
check_output "$tmp/local"
check_no_scratch "$tmp"

# Errors: a message, status 1, OUT not written.
mkdir "$tmp/empty" "$tmp/taken"
echo keep >"$tmp/taken/notes.txt"
cases=(
  "no hosts given|-n 3 -o $tmp/bad $tmp/proj"
  "number of learners|-H : -n 0 -o $tmp/bad $tmp/proj"
  "set by this script|-H : -n 3 -o $tmp/bad $tmp/proj --seed 4"
  "exactly one index file|-H : -n 3 -o $tmp/bad $tmp/empty"
  "--eta|-H : -n 3 -o $tmp/bad $tmp/proj --eta abc"
  "never replaced|-H : -n 3 -o $tmp/taken $tmp/proj"
)
for c in "${cases[@]}"; do
  expected=${c%%|*}
  read -r -a args <<<"${c#*|}"
  status=0
  bash "$recipe" "${args[@]}" >"$tmp/log" 2>&1 || status=$?
  [ "$status" = 1 ] || fail "recipe ${args[*]}: status $status, expected 1"
  grep -q -e "$expected" "$tmp/log" || fail "recipe ${args[*]}: no '$expected' in: $(cat "$tmp/log")"
  [ ! -e "$tmp/bad" ] || fail "recipe ${args[*]}: wrote $tmp/bad"
done
[ "$(cat "$tmp/taken/notes.txt")" = keep ] || fail "the recipe touched a directory it must not replace"
status=0
TESSEL_LEARN=$tmp/no-such-tessel_learn bash "$recipe" -H : -n 3 -o "$tmp/bad" "$tmp/proj" >"$tmp/log" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q 'not found here' "$tmp/log" || fail "a missing tessel_learn: $(cat "$tmp/log")"
check_no_scratch "$tmp"

# Through ssh.
skip=""
if [ "$(id -u)" != 0 ]; then skip="not root"
elif [ ! -x /usr/sbin/sshd ]; then skip="no /usr/sbin/sshd (openssh-server)"
elif ! command -v rsync >/dev/null; then skip="no rsync"
fi
if [ -n "$skip" ]; then
  echo "learn_on_hosts_test: skipped the ssh path: $skip; ran the recipe with -H : only"
  exit 0
fi

mkdir -m 700 "$tmp/ssh"
ssh-keygen -q -t ed25519 -N '' -f "$tmp/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$tmp/ssh/user_key"
cp "$tmp/ssh/user_key.pub" "$tmp/ssh/authorized_keys"
mkdir -p /run/sshd
port=""
for attempt in $(seq 20); do
  try=$((20000 + RANDOM % 40000))
  cat >"$tmp/ssh/sshd_config" <<EOF
Port $try
ListenAddress 127.0.0.1
HostKey $tmp/ssh/host_key
AuthorizedKeysFile $tmp/ssh/authorized_keys
PidFile $tmp/ssh/sshd.pid
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
EOF
  : >"$tmp/ssh/sshd.log"
  /usr/sbin/sshd -D -f "$tmp/ssh/sshd_config" -E "$tmp/ssh/sshd.log" &
  sshd_pid=$!
  for _ in $(seq 50); do
    if grep -q 'Server listening' "$tmp/ssh/sshd.log" || ! kill -0 "$sshd_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if grep -q 'Server listening' "$tmp/ssh/sshd.log"; then port=$try; break; fi
  kill "$sshd_pid" 2>/dev/null || true
  wait "$sshd_pid" 2>/dev/null || true
  sshd_pid=""
done
[ -n "$port" ] || fail "could not start sshd on 127.0.0.1: $(cat "$tmp/ssh/sshd.log")"
ssh_cmd="ssh -F /dev/null -p $port -i $tmp/ssh/user_key -o IdentitiesOnly=yes -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
$ssh_cmd 127.0.0.1 true || fail "cannot log in through the test's sshd: $(tail -n 5 "$tmp/ssh/sshd.log")"
login_dir=$($ssh_cmd 127.0.0.1 pwd)
scratch_before=$(ls -A "$login_dir" | grep learn_on_hosts || true)

# One learner at a time on each of 127.0.0.1 (through ssh) and ':', so both take learners.
bash "$recipe" -H 1/127.0.0.1,1/: --ssh "$ssh_cmd" -n 3 -s 11 -o "$tmp/hosts" "$tmp/proj" "${switches[@]}" >"$tmp/log" 2>&1 ||
  fail "the recipe through ssh failed: $(cat "$tmp/log")"
check_output "$tmp/hosts"
grep -h '"index":' "$tmp"/hosts/learner-*/summary.json | grep -q "\"$login_dir/" ||
  fail "no learner ran through ssh (in $login_dir)"
grep -h '"index":' "$tmp"/hosts/learner-*/summary.json | grep -q "\"$tmp/" || fail "no learner ran on ':'"

# tessel_learn found here but not on the host.
mkdir "$tmp/bin"
ln -s "$learn" "$tmp/bin/tessel_learn_recipe_test"
status=0
PATH=$tmp/bin:$PATH TESSEL_LEARN=tessel_learn_recipe_test \
  bash "$recipe" -H 1/127.0.0.1 --ssh "$ssh_cmd" -n 1 -o "$tmp/bad" "$tmp/proj" >"$tmp/log" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q 'not found there' "$tmp/log" && [ ! -e "$tmp/bad" ] ||
  fail "tessel_learn missing on the host: status $status: $(cat "$tmp/log")"

check_no_scratch "$tmp"
[ "$(ls -A "$login_dir" | grep learn_on_hosts || true)" = "$scratch_before" ] ||
  fail "scratch left in $login_dir on the host"
echo "learn_on_hosts_test: ran the recipe with -H : and through ssh to 127.0.0.1:$port"
