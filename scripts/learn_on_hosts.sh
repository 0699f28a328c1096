#!/usr/bin/env bash
# Runs the learners of `tessel_learn --learners N` on several hosts with GNU parallel, then
# combines them here with `tessel_learn --combine`. See usage() below and the README.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: learn_on_hosts.sh -H HOSTS -n N [-s SEED] [-o OUT] [--ssh CMD] PROJECT [tessel_learn switches...]

Runs N learners on the hosts and combines them into OUT: the same learners as
  tessel_learn --project PROJECT --learners N --seed SEED --output OUT [switches]
on one machine. Learner k runs on some host as
  tessel_learn --project PROJECT --order shuffle --seed SEED+k-1 --quiet [switches]

  -H HOSTS    hosts in GNU parallel's --sshlogin notation, separated by commas (the option
              may be repeated), ':' being this machine: 'host1,4/user@host2,:' runs at most
              4 learners at once on host2, and one per processor on the others
  -n N        the number of learners
  -s SEED     the seed of learner 1 (default 1)
  -o OUT      the output directory (default: learned)
  --ssh CMD   the ssh command, e.g. 'ssh -p 2222 -i ~/.ssh/cluster_key'
  -h, --help  this text

PROJECT's files (its index file, graph, patterns.dat, summary.json) are copied once to each
host into a scratch directory in the login directory; every learner's output is brought back
with rsync, the scratch directories are removed, and tessel_learn --combine writes OUT here
(an earlier output at OUT is replaced only when the new one is complete).

Each host needs an ssh login without a password, rsync and perl, and tessel built from the
same version, with tessel_learn on the PATH of a non-interactive ssh login or named by
TESSEL_LEARN=/path/to/tessel_learn (the same path on every host; here too, for --combine).
EOF
}

die() {
  echo "learn_on_hosts: error: $*" >&2
  exit 1
}

hosts="" learners="" seed=1 out=learned ssh_cmd=""
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    -H | -n | -s | -o | --ssh)
      [ $# -ge 2 ] || die "$1 needs a value (see --help)"
      case "$1" in
        -H) hosts="${hosts:+$hosts,}$2" ;;
        -n) learners=$2 ;;
        -s) seed=$2 ;;
        -o) out=$2 ;;
        --ssh) ssh_cmd=$2 ;;
      esac
      shift 2 ;;
    --) shift; break ;;
    -*) die "unknown option $1 (see --help)" ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || die "no PROJECT given (see --help)"
project=$1
shift
switches=("$@")

[ -n "$hosts" ] || die "no hosts given (-H)"
[[ "$learners" =~ ^[1-9][0-9]{0,5}$ ]] || die "-n '$learners': the number of learners must be a whole number from 1"
[[ "$seed" =~ ^[0-9]{1,18}$ ]] || die "-s '$seed': the seed must be a whole number below 10^18"
seed=$((10#$seed))
for s in "${switches[@]}"; do
  case "$s" in
    --project | --project=* | --index | --index=* | --graph | --graph=* | --patterns | --patterns=* | \
    --output | --output=* | --order | --order=* | --seed | --seed=* | --learners | --learners=* | \
    --jobs | --jobs=* | --combine | --combine=*)
      die "$s is set by this script; give the project as PROJECT, the seed with -s, the output with -o" ;;
  esac
done

tessel_learn=${TESSEL_LEARN:-tessel_learn}
command -v "$tessel_learn" >/dev/null || die "$tessel_learn not found here (put it on the PATH or set TESSEL_LEARN)"
command -v parallel >/dev/null || die "GNU parallel not found (Debian package 'parallel')"

# The project: the files that tessel_learn --project reads.
[ -d "$project" ] || die "PROJECT $project is not a directory"
project=$(cd "$project" && pwd -P)
if [ -d "$project/learner-1" ] && [ -f "$project/summary.json" ]; then
  die "$project holds several learners; continue it with tessel_learn --project on one machine"
fi
shopt -s nullglob
indexes=("$project"/*.idx)
shopt -u nullglob
[ ${#indexes[@]} -eq 1 ] || die "$project must hold exactly one index file *.idx (it holds ${#indexes[@]})"
files=("${indexes[0]##*/}")
if [ -f "$project/graph.dat" ]; then
  files+=(graph.dat)
else
  grp="${files[0]%.idx}.grp"
  [ -f "$project/$grp" ] || die "$project holds neither graph.dat nor $grp"
  files+=("$grp")
fi
for f in patterns.dat summary.json; do
  if [ -f "$project/$f" ]; then files+=("$f"); fi
done

# The output: refuse early what tessel_learn --combine would refuse after all the learning.
out_parent=$(dirname -- "$out")
[ -d "$out_parent" ] || die "-o $out: the directory $out_parent does not exist"
out="$(cd "$out_parent" && pwd -P)/$(basename -- "$out")"
if [ -e "$out" ]; then
  [ -d "$out" ] || die "-o $out is a file"
  if [ -n "$(ls -A "$out")" ] && [ ! -f "$out/summary.json" ]; then
    die "-o $out is a directory that is not an output of tessel_learn; it is never replaced"
  fi
fi

# Local scratch beside OUT; the same relative layout on the hosts: in the login directory
# there, in $scratch here (GNU parallel runs the learners of ':' in $scratch/$remote).
scratch=$(mktemp -d "$(dirname "$out")/.$(basename "$out").learn_on_hosts-XXXXXX") ||
  die "cannot create a scratch directory beside $out"
remote=".learn_on_hosts-${scratch##*-}"

parallel_ssh=()
if [ -n "$ssh_cmd" ]; then parallel_ssh=(--ssh "$ssh_cmd"); fi
any_remote=0
IFS=, read -r -a host_list <<<"$hosts"
for h in "${host_list[@]}"; do
  # [@group/][ncpus/]sshlogin; ':' is this machine.
  [[ "$h" =~ ^(@[^/]*/)?([0-9]+/)?:$ ]] || any_remote=1
done

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  if [ "$any_remote" = 1 ]; then
    # --cleanup removes the copied project and the files brought back, but not the returned
    # directories: remove the whole scratch directory on every host.
    (cd "$scratch" && parallel --nonall -S "$hosts" "${parallel_ssh[@]}" rm -rf -- "$remote" </dev/null >/dev/null 2>&1) ||
      echo "learn_on_hosts: warning: could not remove ~/$remote on every host" >&2
  fi
  rm -rf -- "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Hard links (or copies) rather than a symbolic link: nothing parallel or rsync removes in the
# scratch directory may reach the project itself.
mkdir -p "$scratch/$remote/project"
for f in "${files[@]}"; do
  ln "$project/$f" "$scratch/$remote/project/$f" 2>/dev/null || cp -p "$project/$f" "$scratch/$remote/project/$f"
done

transfer=()
if [ "$any_remote" = 1 ]; then
  for f in "${files[@]}"; do transfer+=(--basefile "$remote/./project/$f"); done
  transfer+=(--return "$remote/./learner-out-{1}" --cleanup)
fi

ks=() seeds=()
for ((k = 1; k <= learners; k++)); do
  ks+=("$k")
  seeds+=("$((seed + k - 1))")
done

job="$(printf '%q ' "$tessel_learn" --project project --order shuffle) --seed {2} --output learner-out-{1} --quiet"
if [ ${#switches[@]} -gt 0 ]; then job+=" $(printf '%q ' "${switches[@]}")"; fi
job+=" >/dev/null"

echo "learn_on_hosts: $learners learners on $hosts" >&2
cd "$scratch"
status=0
parallel -S "$hosts" "${parallel_ssh[@]}" --wd "$remote" "${transfer[@]}" --joblog joblog \
  --halt now,fail=1 --tagstring 'learner {1}:' "$job" ::: "${ks[@]}" :::+ "${seeds[@]}" </dev/null || status=$?

# Columns of the job log: Seq Host Starttime JobRuntime Send Receive Exitval Signal Command.
failed=0
if [ -f joblog ]; then
  while IFS=$'\t' read -r k host _ _ _ _ exitval signal _; do
    [ "$k" = Seq ] && continue
    [ "$host" = : ] && host="this machine"
    if [ "$exitval" != 0 ] || [ "$signal" != 0 ]; then
      failed=1
      if [ "$signal" != 0 ]; then
        echo "learn_on_hosts: learner $k on $host was stopped by signal $signal" >&2
      elif [ "$exitval" = 127 ]; then
        echo "learn_on_hosts: learner $k on $host: $tessel_learn not found there (put it on the PATH or set TESSEL_LEARN)" >&2
      elif [ "$exitval" = 255 ]; then
        echo "learn_on_hosts: learner $k on $host failed with status 255 (could ssh log in there?)" >&2
      else
        echo "learn_on_hosts: learner $k on $host failed with status $exitval" >&2
      fi
    fi
  done <joblog
fi
[ "$failed" = 0 ] || die "learning failed; $out is left as it was"
[ "$status" = 0 ] || die "GNU parallel failed (status $status); $out is left as it was"

outputs=()
for k in "${ks[@]}"; do
  dir="$scratch/$remote/learner-out-$k"
  [ -f "$dir/summary.json" ] || die "the output of learner $k did not come back (is rsync installed on every host?)"
  outputs+=("$dir")
done
"$tessel_learn" --combine "${outputs[@]}" --output "$out" || die "tessel_learn --combine failed; $out is left as it was"
