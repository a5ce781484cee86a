#!/usr/bin/env python3
"""Writes a library of generated newsletter issues for the library bench: half of them
issue folders, half ZIPs (deflate) of one issue each, every issue with the same number of
articles of the same number of lines, and one word planted in about 1 % of the articles.

    python3 tools/make_library.py OUTDIR [--issues 1000] [--articles 40] [--lines 200]
                                         [--seed 19] [--word quagga]

OUTDIR/folders/Issue N/ holds issues 1 to half the count, OUTDIR/zips/Issue N.zip the rest,
so that each half can be searched on its own and OUTDIR as a whole is the library. The text
is prose wrapped at 60 to 76 columns in paragraphs, with headings and highlights in "@X"
colour codes and now and then an unwrapped line of up to 200 characters: about 52 bytes a
line with its CR LF, so the default library is some 400 MB of articles. The word goes in as
a word of a line's prose, in one of several cases, never across a colour code and never
past a line's 255th character, so a search that ignores case and colour codes finds exactly
the lines it was planted in; no other text holds it.

The same parameters write the same bytes. OUTDIR/.library-stamp records them, the planted
lines' count and the first hit; when it matches, nothing is written again.
"""
import argparse
import json
import os
import random
import shutil
import sys
import zipfile

STAMP = ".library-stamp"
LAYOUT = 1  # bumped whenever the bytes written for the same parameters change
PLANTED_SHARE = 0.01
ZIP_TIME = (1994, 5, 1, 12, 0, 0)

WORDS = """the a a an and and of of of to to in in is is it for on with as at by this that
was be are from or have not you we our club meeting members newsletter issue disk disks
drive program programs modem board computer screen keyboard printer memory file files
editor letter letters week month year evening night room door key table chair coffee
tea cake sale wanted offer price cheap new old second hand working broken fixed spare
cable plug power supply monitor colour green amber mouse joystick sound card software
game games utility copy backup directory menu text line lines page pages help manual
question questions answer quite equipment request town centre library school hall
Tuesday Thursday Saturday September October March April summer winter last next first
every some many few more most all each other another new good better best fast slow
long short small big large little great bright clever simple easy hard difficult
useful handy strange funny quiet loud open closed early late soon again still only
just also even never always often sometimes please thanks welcome note notes news
report review tips tricks shortcuts contest puzzle prize winner members' secretary
treasurer chairman editor's speaker talk show demonstration workshop course lesson
bring brought take took make made write wrote read send sent call called ask asked
meet met find found keep kept leave left start started stop stopped run ran try tried
baud line lines bulletin upload download archive archives compress packed unpacked
version release update bug bugs crash crashed error errors fix patch driver drivers
sector sectors format formatted boot booted reset hardware soldering iron kit parts""".split()

HEADINGS = ["News from the club room", "Letters to the editor", "Swap shop",
            "Modem corner", "Tips and tricks", "Dates for your diary", "Review",
            "From the editor's desk", "The treasurer's report", "Puzzle page",
            "New members", "Questions and answers", "Hardware corner", "Software corner"]
CASES = [str.lower, str.lower, str.capitalize, str.upper, lambda w: w[:2].upper() + w[2:]]


def prose_line(rng, width):
    """Words and their stops and commas up to `width` columns, now and then one word
    highlighted."""
    words, length, capital = [], 0, False
    while True:
        word = rng.choice(WORDS)
        word = word.capitalize() if capital else word
        mark = rng.random()
        capital = mark < 0.07
        word += "." if capital else "," if mark < 0.12 else ""
        if length + len(word) + (1 if words else 0) > width:
            break
        length += len(word) + (1 if words else 0)
        words.append(word)
    if len(words) > 3 and rng.random() < 0.06:
        at = rng.randrange(len(words))
        words[at] = "@X0F" + words[at] + "@X07"
    return " ".join(words)


def make_pool(rng, size):
    """Full prose lines, the short last lines of paragraphs, and the long unwrapped ones."""
    full = [prose_line(rng, rng.randrange(60, 77)) for _ in range(size)]
    short = [prose_line(rng, rng.randrange(12, 50)) for _ in range(size // 4)]
    long = [prose_line(rng, rng.randrange(100, 201)) for _ in range(size // 64)]
    return full, short, long


def article_lines(rng, pool, count, title):
    """`count` lines of an article: a coloured heading, then paragraphs and blank lines."""
    full, short, long = pool
    lines = [f"@X1E{title}@X07", ""]
    while len(lines) < count:
        roll = rng.random()
        if roll < 0.03:
            lines += [f"@X1E{rng.choice(HEADINGS)}@X07", ""]
            continue
        lines += rng.choices(full, k=rng.randrange(2, 7))
        lines.append(rng.choice(long) if roll > 0.95 else rng.choice(short))
        lines.append("")
    return lines[:count]


def plant(rng, lines, word):
    """Puts `word` into one to three prose lines; the numbers (from 1) of those lines."""
    prose = [n for n, line in enumerate(lines) if n > 1 and line and not line.startswith("@")]
    chosen = sorted(rng.sample(prose, min(len(prose), rng.randrange(1, 4))))
    for n in chosen:
        tokens = lines[n].split(" ")
        plain = [i for i, t in enumerate(tokens) if "@" not in t]
        at = rng.choice(plain)
        tokens[at] = rng.choice(CASES)(word)
        lines[n] = " ".join(tokens)
    return [n + 1 for n in chosen]


def issue_files(rng, pool, number, articles, lines, planted, word):
    """The issue's files as (name, bytes), and the planted lines as (article, line)."""
    titles = [f"{rng.choice(HEADINGS)} ({number}.{a})" for a in range(1, articles + 1)]
    index = ["10,2", "", f"Issue {number}", f"Welcome to issue {number} of the club's news"]
    index += [f"ART{a:02d}.TXT;{titles[a - 1]}" for a in range(1, articles + 1)]
    files = [("KOVA.DAT", "".join(s + "\r\n" for s in index).encode("ascii"))]
    hits = []
    for a in range(1, articles + 1):
        text = article_lines(rng, pool, lines, titles[a - 1])
        if (number, a) in planted:
            hits += [(a, n) for n in plant(rng, text, word)]
        files.append((f"ART{a:02d}.TXT", "".join(s + "\r\n" for s in text).encode("ascii")))
    return files, hits


def write_folder(path, files):
    os.makedirs(path)
    for name, data in files:
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


def write_zip(path, files):
    with zipfile.ZipFile(path, "w") as z:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=6)


def read_stamp(outdir):
    try:
        with open(os.path.join(outdir, STAMP)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def make_library(outdir, params):
    issues, articles, lines = params["issues"], params["articles"], params["lines"]
    rng = random.Random(params["seed"])
    pool = make_pool(rng, 1 << 15)
    every = [(i, a) for i in range(1, issues + 1) for a in range(1, articles + 1)]
    planted = set(rng.sample(every, max(1, round(len(every) * PLANTED_SHARE))))
    folders = (issues + 1) // 2
    hits = {"folders": 0, "zips": 0}
    first = None
    total = 0
    for number in range(1, issues + 1):
        files, found = issue_files(rng, pool, number, articles, lines, planted, params["word"])
        total += sum(len(data) for _, data in files)
        half = "folders" if number <= folders else "zips"
        hits[half] += len(found)
        if half == "folders":
            where = os.path.join(half, f"Issue {number}")
            write_folder(os.path.join(outdir, where), files)
        else:
            where = os.path.join(half, f"Issue {number}.zip")
            write_zip(os.path.join(outdir, where), files)
        if found and first is None:
            first = {"where": where, "article": found[0][0], "line": found[0][1]}
    return {"hits": hits["folders"] + hits["zips"], "hits_folders": hits["folders"],
            "hits_zips": hits["zips"], "first": first, "bytes": total,
            "planted_articles": len(planted)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("--issues", type=int, default=1000)
    ap.add_argument("--articles", type=int, default=40, help="per issue, at most 50")
    ap.add_argument("--lines", type=int, default=200, help="per article")
    ap.add_argument("--seed", type=int, default=19)
    ap.add_argument("--word", default="quagga",
                    help="letters only, in no word of the generator's own")
    args = ap.parse_args()
    if args.issues < 2 or not 1 <= args.articles <= 50 or args.lines < 8:
        sys.exit("need at least 2 issues, 1 to 50 articles and 8 lines an article")
    word = args.word.lower()
    if not word.isalpha() or not word.isascii() or any(word in w.lower() for w in WORDS + HEADINGS):
        sys.exit(f"--word {args.word!r}: letters only, and in none of the generator's words")
    params = {"layout": LAYOUT, "issues": args.issues, "articles": args.articles,
              "lines": args.lines, "seed": args.seed, "word": word}
    outdir = os.path.abspath(args.outdir)
    stamp = read_stamp(outdir)
    if stamp is not None and stamp.get("params") == params:
        print(f"{outdir}: already holds this library ({stamp['hits']} planted lines)")
        return 0
    # A library of other parameters, or one whose writing was cut short, goes first.
    for part in (STAMP, "folders", "zips"):
        path = os.path.join(outdir, part)
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)
    os.makedirs(os.path.join(outdir, "folders"))
    os.makedirs(os.path.join(outdir, "zips"))
    made = make_library(outdir, params)
    made["params"] = params
    with open(os.path.join(outdir, STAMP + ".new"), "w") as f:
        json.dump(made, f, indent=1)
    os.replace(os.path.join(outdir, STAMP + ".new"), os.path.join(outdir, STAMP))
    print(f"{outdir}: {args.issues} issues, {made['bytes'] / 1e6:.0f} MB of issue files, "
          f"{made['hits']} planted lines in {made['planted_articles']} articles")
    return 0


if __name__ == "__main__":
    sys.exit(main())
