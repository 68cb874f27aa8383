#!/usr/bin/python3
"""Plots every round of every program of the peer bench (the JSON peer_bench.py --rounds writes),
one panel a size, as an SVG. Run with Debian's Python, whose matplotlib (python3-matplotlib)
bench/run installs for this section.

  /usr/bin/python3 bench/peer/plot_rounds.py bench/out/peer_rounds.json bench/out/peer_rounds.svg
"""

import json
import statistics
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402

STYLE = {"ours": ("o", "tab:blue"), "peer": ("s", "tab:orange"), "ksnip": ("^", "tab:green")}


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    data = json.load(open(sys.argv[1]))
    sizes = data["sizes"]
    fig, axes = plt.subplots(1, len(sizes), figsize=(4.6 * len(sizes), 3.4), squeeze=False)
    for ax, size in zip(axes[0], sizes):
        for key, label in data["programs"].items():
            values = size[key]
            marker, colour = STYLE[key]
            ax.plot(range(1, len(values) + 1), values, marker=marker, linestyle="-", linewidth=0.8, markersize=4,
                    color=colour, label=label)
            # The median, which the figures use, as a dotted line.
            ax.axhline(statistics.median(values), color=colour, linewidth=0.6, linestyle=":")
        ax.set_title(f"{size['label']}: key or launch to first pixel", fontsize="medium")
        ax.set_xlabel("round")
        ax.set_ylabel("ms")
        ax.set_ylim(bottom=0)
        ax.grid(True, linewidth=0.3)
    axes[0][0].legend(fontsize="small")
    fig.tight_layout()
    fig.savefig(sys.argv[2], format="svg")
    return 0


if __name__ == "__main__":
    sys.exit(main())
