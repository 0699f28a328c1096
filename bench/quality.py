#!/usr/bin/python3
"""Helper of bench/quality.sh: times a command, makes and keeps the rows of results.tsv, prints
them as markdown and draws quality.png. Run it with Debian's /usr/bin/python3 (matplotlib).

  quality.py timed FILE COMMAND...       runs COMMAND, writes "wall user sys peak_kib" to FILE
  quality.py has RESULTS KEY...          status 0 when RESULTS holds the row KEY (see KEY below)
  quality.py put RESULTS RUN SHA KEY...  writes the row of the cell measured in the directory RUN
                                         (SHA: a checksum of the tessel_learn that learned it)
  quality.py table RESULTS SELECTION     prints the selected rows and the means per configuration
  quality.py plot RESULTS PNG SELECTION  draws F1 and bracket F1 against corpus size

KEY is grammar, sentences, config, switches, scoring; SELECTION is --grammars "a b"
--sizes "1000 10000" --configs "one learners8".
"""
import argparse
import json
import os
import sys
import time

COLUMNS = ["grammar", "sentences", "config", "recall", "precision", "f1",
           "bracket_f1_train", "bracket_f1_unseen", "right_branching_f1_train",
           "right_branching_f1_unseen", "cpu_s", "wall_s", "peak_mib", "patterns", "classes",
           "tessel_learn", "switches", "scoring"]
KEY = ["grammar", "sentences", "config", "switches", "scoring"]


def timed(argv):
    """Runs argv[1:], waits with wait4 (whose usage covers every descendant the command waited
    for, so forked learners count) and writes wall, user and system seconds and peak KiB."""
    out, command = argv[0], argv[1:]
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        except OSError as e:
            sys.stderr.write("%s: %s\n" % (command[0], e.strerror))
        os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    with open(out, "w") as f:
        f.write("%.3f %.3f %.3f %d\n" % (wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss))
    return os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)


def read_rows(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        lines = [l.rstrip("\n") for l in f if l.strip()]
    if not lines:
        return []
    head = lines[0].split("\t")
    if head != COLUMNS:
        sys.exit("quality: %s has other columns than this script writes; move it away or use -o" % path)
    return [dict(zip(COLUMNS, l.split("\t"))) for l in lines[1:]]


def write_rows(path, rows):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\t".join(COLUMNS) + "\n")
        for r in rows:
            f.write("\t".join(r[c] for c in COLUMNS) + "\n")
    os.replace(tmp, path)


def has(argv):
    key = dict(zip(KEY, argv[1:]))
    return 0 if any(all(r[k] == key[k] for k in KEY) for r in read_rows(argv[0])) else 1


def put(argv):
    """Reads the figures of one cell from its run directory and stores its row, in place of any
    earlier row of the same grammar, size and configuration."""
    path, run, learner = argv[0], argv[1], argv[2]
    key = dict(zip(KEY, argv[3:]))
    load = lambda name: json.load(open(os.path.join(run, name)))
    ev, train, unseen = load("eval.json"), load("train.brackets.json"), load("unseen.brackets.json")
    wall, user, system, kib = open(os.path.join(run, "time")).read().split()
    patterns = classes = "-"
    try:
        final = load("learned/summary.json")["final"]
        patterns, classes = str(final["patterns"]), str(final["classes"])
    except (OSError, ValueError, KeyError, TypeError):
        pass
    row = dict(key, tessel_learn=learner)
    row.update({
        "recall": "%.4f" % ev["recall"], "precision": "%.4f" % ev["precision"], "f1": "%.4f" % ev["f1"],
        "bracket_f1_train": "%.4f" % train["f1"], "bracket_f1_unseen": "%.4f" % unseen["f1"],
        "right_branching_f1_train": "%.4f" % train["rightBranching"]["f1"],
        "right_branching_f1_unseen": "%.4f" % unseen["rightBranching"]["f1"],
        "cpu_s": "%.2f" % (float(user) + float(system)), "wall_s": "%.2f" % float(wall),
        "peak_mib": "%.1f" % (int(kib) / 1024.0), "patterns": patterns, "classes": classes})
    same = lambda r: all(r[k] == row[k] for k in ("grammar", "sentences", "config"))
    write_rows(path, [r for r in read_rows(path) if not same(r)] + [row])
    sys.stderr.write("quality:   recall %s precision %s F1 %s, bracket F1 train %s unseen %s "
                     "(right-branching %s), %s s CPU, %s MiB\n" % (
                         row["recall"], row["precision"], row["f1"], row["bracket_f1_train"],
                         row["bracket_f1_unseen"], row["right_branching_f1_unseen"], row["cpu_s"],
                         row["peak_mib"]))
    return 0


def selection(argv):
    p = argparse.ArgumentParser()
    p.add_argument("--grammars", required=True)
    p.add_argument("--sizes", required=True)
    p.add_argument("--configs", required=True)
    a = p.parse_args(argv)
    return a.grammars.split(), [int(s) for s in a.sizes.split()], a.configs.split()


def selected(path, argv):
    """The rows of the selection, in the order grammar, size, configuration as selected."""
    grammars, sizes, configs = selection(argv)
    rows = [r for r in read_rows(path)
            if r["grammar"] in grammars and int(r["sentences"]) in sizes and r["config"] in configs]
    rows.sort(key=lambda r: (grammars.index(r["grammar"]), int(r["sentences"]), configs.index(r["config"])))
    return rows, grammars, sizes, configs


def table(argv):
    rows, _, sizes, configs = selected(argv[0], argv[1:])
    shown = [("grammar", "grammar"), ("sentences", "sentences"), ("config", "config"),
             ("recall", "recall"), ("precision", "precision"), ("f1", "F1"),
             ("bracket_f1_train", "bracket F1 train"), ("bracket_f1_unseen", "bracket F1 unseen"),
             ("right_branching_f1_unseen", "right-branching unseen"), ("cpu_s", "CPU s"),
             ("peak_mib", "peak MiB"), ("patterns", "patterns"), ("classes", "classes")]
    print("| " + " | ".join(t for _, t in shown) + " |")
    print("|" + "---|" * len(shown))
    for r in rows:
        print("| " + " | ".join(r[c] for c, _ in shown) + " |")
    print()
    print("Mean per configuration and corpus size over the grammars measured (CPU s: mean; peak MiB: largest):")
    print()
    print("| config | sentences | grammars | recall | precision | F1 | bracket F1 train | "
          "bracket F1 unseen | right-branching unseen | CPU s | peak MiB | switches |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for c in configs:
        for s in sizes:
            rs = [r for r in rows if r["config"] == c and int(r["sentences"]) == s]
            if not rs:
                continue
            mean = lambda col: sum(float(r[col]) for r in rs) / len(rs)
            print("| %s | %d | %d | %.4f | %.4f | %.4f | %.4f | %.4f | %.4f | %.2f | %.1f | %s |" % (
                c, s, len(rs), mean("recall"), mean("precision"), mean("f1"), mean("bracket_f1_train"),
                mean("bracket_f1_unseen"), mean("right_branching_f1_unseen"), mean("cpu_s"),
                max(float(r["peak_mib"]) for r in rs), rs[0]["switches"]))
    return 0


def plot(argv):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.lines import Line2D

    path, png = argv[0], argv[1]
    rows, grammars, sizes, configs = selected(path, argv[2:])
    colours = plt.get_cmap("tab10")
    colour = {g: colours(i % 10) for i, g in enumerate(grammars)}
    styles = ["-", "--", ":", "-.", (0, (5, 1, 1, 1, 1, 1)), (0, (1, 3))]
    style = {c: styles[i % len(styles)] for i, c in enumerate(configs)}
    markers = "osD^v<>"
    marker = {c: markers[i % len(markers)] for i, c in enumerate(configs)}

    fig, (left, right) = plt.subplots(1, 2, figsize=(13, 5.5), sharex=True)
    for g in grammars:
        for c in configs:
            rs = sorted((r for r in rows if r["grammar"] == g and r["config"] == c), key=lambda r: int(r["sentences"]))
            if not rs:
                continue
            x = [int(r["sentences"]) for r in rs]
            kw = dict(color=colour[g], linestyle=style[c], marker=marker[c])
            left.plot(x, [float(r["f1"]) for r in rs], **kw)
            right.plot(x, [float(r["bracket_f1_unseen"]) for r in rs], **kw)
        # The right-branching analysis does not depend on the learner: one line per grammar.
        rs = [r for r in rows if r["grammar"] == g]
        base = {}
        for r in rs:
            base.setdefault(int(r["sentences"]), float(r["right_branching_f1_unseen"]))
        if base:
            x = sorted(base)
            right.plot(x, [base[s] for s in x], color=colour[g], linestyle=(0, (1, 1)), linewidth=1.3, alpha=0.8,
                       marker="_", markersize=12)

    for ax, title in ((left, "grammar F1 (eval, learned vs target)"),
                      (right, "bracket F1 on unseen sentences (thin dotted: right-branching)")):
        ax.set_xscale("log")
        ax.set_xticks(sizes)
        ax.set_xticklabels([str(s) for s in sizes])
        ax.minorticks_off()
        if len(sizes) == 1:
            ax.set_xlim(sizes[0] / 2, sizes[0] * 2)
        ax.set_ylim(-0.02, 1.02)
        ax.set_xlabel("corpus size (sentences)")
        ax.set_title(title, fontsize=10)
        ax.grid(True, alpha=0.3)
    left.set_ylabel("F1")
    handles = [Line2D([], [], color=colour[g], linewidth=2, label=g) for g in grammars]
    handles += [Line2D([], [], color="black", linestyle=style[c], marker=marker[c], label=c) for c in configs]
    handles.append(Line2D([], [], color="grey", linestyle=(0, (1, 1)), linewidth=1, label="right-branching"))
    fig.legend(handles=handles, loc="center right", fontsize=9, frameon=False)
    fig.suptitle("tessel_learn: how well the grammars are learned")
    fig.tight_layout(rect=(0, 0, 0.86, 1))
    tmp = png + ".tmp.png"
    fig.savefig(tmp, dpi=110)
    os.replace(tmp, png)
    return 0


def main():
    commands = {"timed": timed, "has": has, "put": put, "table": table, "plot": plot}
    if len(sys.argv) < 3 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    return commands[sys.argv[1]](sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
