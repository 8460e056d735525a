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
a better one three. Within a venue a goal is lowered where needed so that none is above one and a
half times the next day's and the first is not above the last (the curve the level checker holds):
lowering a goal keeps it below the player's score, so every record still wins.
"""
import pathlib
import re
import sys

FRACTIONS = {"goal": 0.60, "expert": 0.85, "superexpert": 1.05}
# The campaign's shape, as game/progress/Venue.h gives it.
LEVELS_PER_VENUE = 12
LAST_LEVEL = 60
LEVELS = pathlib.Path(__file__).resolve().parents[2] / "content" / "levels"


def rounded(value):
    return int(round(value / 10.0)) * 10


def main(path):
    scores = {}
    for line in pathlib.Path(path).read_text().splitlines():
        match = re.match(r"level(\d+): level \d+ (?:win|lose) score (\d+)", line.strip())
        if match:
            scores[int(match.group(1))] = int(match.group(2))
    missing = [level for level in range(1, LAST_LEVEL + 1) if level not in scores]
    if missing:
        sys.exit("no score for levels " + ", ".join(map(str, missing)))
    goals = {}
    for first in range(1, LAST_LEVEL + 1, LEVELS_PER_VENUE):
        venue = range(first, first + LEVELS_PER_VENUE)
        for level in venue:
            goals[level] = {name: rounded(scores[level] * share) for name, share in FRACTIONS.items()}
        # From the venue's last day back, no goal above one and a half times the next day's (no day
        # more than that easier than the one before it), and the first not above the last.
        for level in reversed(venue[:-1]):
            cap = int(goals[level + 1]["goal"] * 1.5) // 10 * 10
            goals[level]["goal"] = min(goals[level]["goal"], cap)
        goals[first]["goal"] = min(goals[first]["goal"], goals[venue[-1]]["goal"])
    for level in range(1, LAST_LEVEL + 1):
        g = goals[level]
        file = LEVELS / f"level{level}.xml"
        text = file.read_text()
        for name, value in g.items():
            text, count = re.subn(rf"<{name}>\d+</{name}>", f"<{name}>{value}</{name}>", text, count=1)
            if count != 1:
                sys.exit(f"{file}: no <{name}>")
        file.write_text(text)
        print(f"level {level}: score {scores[level]}: goal {g['goal']} expert {g['expert']} "
              f"superexpert {g['superexpert']}")

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
