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
a better one three. Then, within each venue, two rules that the level checker holds:

- the band: a day's goal per customer (its goal over its number of customers) lies between half
  and one and a half times the venue's median of that figure, so that no day asks far more or far
  less of each customer than its neighbours. A goal above the band is lowered to its top (the day
  is easier than its customers say, and its goal alone says so); one below is raised to its
  bottom, but never to the player's score, so that its record still wins; where it passes the
  expert score, the expert and super expert scores move above it. A day that cannot be raised so
  far is one the scripted player plays poorly: the script stops and names it, and the player is
  to be taught to play it better;
- the curve: no goal is above one and a half times the next day's (no day more than that easier
  than the one before it), and the first is not above the last. Where one is, the next day's goal
  is raised (within its band and its expert score), else this day's is lowered.

Moving one goal moves the median a little, so both rules are applied again until nothing moves.
Every goal stays below the player's score, so every record still wins. With --check the files are
left as they are and the script only says whether the scores would give goals that hold both rules.
"""
import math
import pathlib
import re
import statistics
import sys

FRACTIONS = {"goal": 0.60, "expert": 0.85, "superexpert": 1.05}
BAND = (0.5, 1.5)
CURVE = 1.5
# The campaign's shape, as game/progress/Venue.h gives it.
LEVELS_PER_VENUE = 12
LAST_LEVEL = 60
LEVELS = pathlib.Path(__file__).resolve().parents[2] / "content" / "levels"


def rounded(value):
    return int(round(value / 10.0)) * 10


def up(value):
    return int(math.ceil(value / 10.0 - 1e-9)) * 10


def down(value):
    return int(math.floor(value / 10.0 + 1e-9)) * 10


def customers(text):
    """The number of customers of a level file: its customer elements inside "customers"."""
    text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    block = re.search(r"<customers>(.*)</customers>", text, flags=re.S)
    return len(re.findall(r"<customer\b", block.group(1))) if block else 0


def set_venue(levels, scores, counts):
    """Goals of one venue's levels that hold the band and the curve; raises ValueError if none do."""
    goal = {level: rounded(scores[level] * FRACTIONS["goal"]) for level in levels}
    most = {level: down(scores[level] * FRACTIONS["expert"]) for level in levels}
    # A goal raised into the band stays below the player's score.
    below = {level: down(scores[level] - 10) for level in levels}

    def band(goals):
        median = statistics.median(goals[level] / counts[level] for level in levels)
        return {level: (up(BAND[0] * median * counts[level]), down(BAND[1] * median * counts[level]))
                for level in levels}

    for _ in range(100):
        before = dict(goal)
        limits = band(goal)
        for level in levels:
            low, high = limits[level]
            goal[level] = max(min(goal[level], high), min(low, below[level]))
        for level in reversed(levels[:-1]):
            after = level + 1
            if goal[level] > CURVE * goal[after]:
                wanted = up(goal[level] / CURVE)
                if wanted <= min(limits[after][1], most[after]):
                    goal[after] = wanted
                else:
                    goal[level] = down(CURVE * goal[after])
        first, last = levels[0], levels[-1]
        if goal[first] > goal[last]:
            if goal[first] <= min(limits[last][1], most[last]):
                goal[last] = goal[first]
            else:
                goal[first] = goal[last]
        if goal == before:
            break

    problems = []
    median = statistics.median(goal[level] / counts[level] for level in levels)
    for level in levels:
        share = goal[level] / counts[level] / median
        if not BAND[0] <= share <= BAND[1]:
            problems.append(f"level {level}: goal {goal[level]} for {counts[level]} customers is "
                            f"{share:.2f} of the venue's median {median:.0f} a customer (the player "
                            f"scored {scores[level]}: make it play that day better)")
        if level + 1 in goal and goal[level] > CURVE * goal[level + 1]:
            problems.append(f"level {level}: goal {goal[level]} is above one and a half times "
                            f"level {level + 1}'s {goal[level + 1]}")
    if goal[levels[0]] > goal[levels[-1]]:
        problems.append(f"level {levels[-1]}: goal {goal[levels[-1]]} is below the venue's first "
                        f"{goal[levels[0]]}")
    if problems:
        raise ValueError("\n".join(problems))
    return goal, median


def main(path, check):
    scores = {}
    for line in pathlib.Path(path).read_text().splitlines():
        match = re.match(r"level(\d+): level \d+ (?:win|lose) score (\d+)", line.strip())
        if match:
            scores[int(match.group(1))] = int(match.group(2))
    missing = [level for level in range(1, LAST_LEVEL + 1) if level not in scores]
    if missing:
        sys.exit("no score for levels " + ", ".join(map(str, missing)))
    texts = {level: (LEVELS / f"level{level}.xml").read_text() for level in range(1, LAST_LEVEL + 1)}
    counts = {level: customers(texts[level]) for level in range(1, LAST_LEVEL + 1)}
    goals, failed = {}, []
    for first in range(1, LAST_LEVEL + 1, LEVELS_PER_VENUE):
        levels = list(range(first, first + LEVELS_PER_VENUE))
        try:
            goal, median = set_venue(levels, scores, counts)
        except ValueError as problems:
            failed.append(str(problems))
            continue
        for level in levels:
            expert = max(rounded(scores[level] * FRACTIONS["expert"]), goal[level] + 10)
            goals[level] = {"goal": goal[level],
                            "expert": expert,
                            "superexpert": max(rounded(scores[level] * FRACTIONS["superexpert"]), expert + 10)}
            print(f"level {level}: score {scores[level]}, {counts[level]} customers: goal {goal[level]} "
                  f"({goal[level] / counts[level]:.0f} a customer, {goal[level] / counts[level] / median:.2f} "
                  f"of the venue's median) expert {goals[level]['expert']} "
                  f"superexpert {goals[level]['superexpert']}")
    if failed:
        sys.exit("\n".join(failed))
    if check:
        return
    for level, values in goals.items():
        text = texts[level]
        for name, value in values.items():
            text, count = re.subn(rf"<{name}>\d+</{name}>", f"<{name}>{value}</{name}>", text, count=1)
            if count != 1:
                sys.exit(f"level{level}.xml: no <{name}>")
        (LEVELS / f"level{level}.xml").write_text(text)


if __name__ == "__main__":
    arguments = [argument for argument in sys.argv[1:] if argument != "--check"]
    if len(arguments) != 1:
        sys.exit(__doc__)
    main(arguments[0], "--check" in sys.argv[1:])
