#!/usr/bin/env python3
"""Sets each level's goal, expert and super-expert scores from what the scripted player scored there.

    tools/levelplayer/set-goals.py <scores>

<scores> holds lines as `make records` prints them ("level7: level 7 win score 1830 stars 2"); the
score of the record named after the level alone ("level7", not "level7-theft") counts. Each level
file under content/levels gets

    goal        = 60 % of the player's score
    expert      = 85 %
    superexpert = 105 %

rounded to tens, so that a day played as well as the scripted player plays it earns two stars and
a better one three. Within a venue no level's goal falls below two thirds of the level before it,
and the venue's last goal is not below its first (the curve the level checker holds): such a goal
is raised to that, with expert halfway between it and super-expert, and must still be below the
player's score, or the script stops with the level named.
"""
import pathlib
import re
import sys

FRACTIONS = {"goal": 0.60, "expert": 0.85, "superexpert": 1.05}
LEVELS = pathlib.Path(__file__).resolve().parents[2] / "content" / "levels"


def rounded(value):
    return int(round(value / 10.0)) * 10


def main(path):
    scores = {}
    for line in pathlib.Path(path).read_text().splitlines():
        match = re.match(r"level(\d+): level \d+ (?:win|lose) score (\d+)", line.strip())
        if match:
            scores[int(match.group(1))] = int(match.group(2))
    missing = [level for level in range(1, 61) if level not in scores]
    if missing:
        sys.exit("no score for levels " + ", ".join(map(str, missing)))
    previous = None
    for level in range(1, 61):
        if (level - 1) % 12 == 0:
            previous = None
        goals = {name: rounded(scores[level] * share) for name, share in FRACTIONS.items()}
        if previous is not None and goals["goal"] * 3 < previous * 2:
            goals["goal"] = rounded(previous * 2 / 3 + 5)
        if level % 12 == 0 and goals["goal"] < first:
            goals["goal"] = first
        if goals["goal"] >= scores[level]:
            sys.exit(f"level {level}: the player's {scores[level]} is not above the goal {goals['goal']} "
                     "the venue's curve asks")
        # A goal raised for the curve keeps expert halfway to super-expert, above it.
        goals["expert"] = max(goals["expert"], rounded((goals["goal"] + goals["superexpert"]) / 2))
        previous = goals["goal"]
        if level % 12 == 1:
            first = goals["goal"]
        file = LEVELS / f"level{level}.xml"
        text = file.read_text()
        for name, value in goals.items():
            text, count = re.subn(rf"<{name}>\d+</{name}>", f"<{name}>{value}</{name}>", text, count=1)
            if count != 1:
                sys.exit(f"{file}: no <{name}>")
        file.write_text(text)
        print(f"level {level}: score {scores[level]}: goal {goals['goal']} expert {goals['expert']} "
              f"superexpert {goals['superexpert']}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
