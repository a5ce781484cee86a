#!/usr/bin/env python3
"""Writes the sample issue's long article: the club's room book, one entry per evening.

The text is made from the phrase lists below by a small seeded generator of our own, so
every run writes the same bytes on any Python 3 (no dependency on the library's random
module). Output is code page 437 with CR LF line ends and "@X" colour codes; no line has
more than 76 visible characters or 255 stored ones.

    python3 tools/make_long_article.py [OUT]     # default examples/sample/ROOMBOOK.TXT
"""
import datetime
import os
import sys

WIDTH = 76          # visible columns a line may use
FIRST_YEAR = 25     # the club year of the move to the school, when the book begins
LAST_YEAR = 40      # this season; the book ends with February
SCHOOL_UNTIL = 37   # from club year 38 the club meets in the library basement
CALENDAR_OFFSET = 1950  # club year N starts in September of calendar year N + offset
BOARD_DOWN = (LAST_YEAR, 2, 5)  # a thunderstorm took the bulletin board off the air


class Dice:
    """A 32-bit xorshift generator: small, fast and the same everywhere."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x

    def below(self, n):
        return self.next() % n

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def chance(self, percent):
        return self.below(100) < percent


# Members by the club year they first turn up in the book.
MEMBERS = [
    (25, "Erik"), (25, "Astrid"), (25, "Lars"), (25, "Maja"), (25, "Hassan"),
    (25, "Sven"), (25, "Otto"), (26, "Ingrid"), (27, "Pavel"), (28, "Marta"),
    (29, "Noor"), (30, "Leila"), (31, "Tomas"), (32, "Kaisa"), (33, "Jonas"),
    (33, "Rosa"), (34, "Elin"), (35, "Dario"), (36, "Mirja"), (36, "Ana"),
    (37, "Teo"), (38, "Yusuf"), (39, "Bram"),
]

# Fillers for the {thing}, {project}, {question} and {game} slots of the phrases.
THINGS = ["a joystick with three buttons", "a second-hand disk drive",
          "a cassette recorder with a counter", "a light pen", "a box of 40 disks",
          "a keyboard with a very loud click", "a home-made serial cable",
          "a printer buffer the size of a brick", "a monitor with a green screen",
          "a memory card from a shop closing down", "a mouse, still in its box",
          "a book of listings, forty games in it", "a tiny machine for the pocket"]
PROJECTS = ["a program for the raffle tickets", "a game of catching falling letters",
            "a list of every tape in the library", "a clock that draws its own hands",
            "a maze that solves itself", "a calendar for the tea rota",
            "a program that plays the club song", "a quiz about the town",
            "a drawing of the library in block characters", "a word-guessing game",
            "a program that sorts the members' book", "a weather log for the garden"]
QUESTIONS = ["why a disk needs formatting before its first use.",
             "what the difference between a bit and a byte really is.",
             "how many lines a screen holds, and why that many.",
             "whether a computer can ever be too old to be useful.",
             "what a modem is saying when it whistles.",
             "why the same program will not run on two machines.",
             "where a file goes when it is deleted.",
             "how a printer knows where the page ends."]
GAMES = ["the snake game", "noughts and crosses", "the moon landing game",
         "the grain-trading game", "the number-guessing game", "chess, on paper"]

# Each phrase may carry a condition on the evening (see Evening.allows); {a} and {b}
# are two members present, {n} a small number.
OPENERS = [
    ("", "The caretaker had stacked the tables again; {a} and {b} "
         "set them out."),
    ("", "A quiet start, four of us until half past seven, then "
         "everyone at once."),
    ("", "A few minutes late: the key ring had been hung on the "
         "wrong hook."),
    ("", "Full room from the start; {a} went to find more chairs."),
    ("", "{a} was waiting at the door with a box of disks and a "
         "question."),
    ("", "The lights in the far corner flickered, then thought "
         "better of it."),
    ("winter", "Cold; coats stayed on until the radiators woke "
               "up, at about eight."),
    ("winter", "Snow outside; the hardy came early, and the kettle "
               "worked hard."),
    ("winter", "Dark at five now; {a} brought a torch for the "
               "path, and it was needed."),
    ("winter", "Wet coats along the back wall and a puddle by "
               "the door."),
    ("summer", "Warm evening, window open, a moth that stayed "
               "for the talk."),
    ("summer", "Light until nearly ten; half the room left early "
               "for the river."),
    ("summer", "Fewer than usual; holidays. The ones who came had "
               "the good tables."),
    ("school", "Chalk on every table after the day's lessons; "
               "{a} wiped them down."),
    ("school", "The evening class next door ran late and we "
               "waited in the corridor."),
    ("basement", "The pipe knocked twice as we came in, which "
                 "{a} says is a welcome."),
    ("basement", "Damp in the corner again; the disk box moved to "
                 "the shelf."),
    ("basement", "Four sockets, nine machines; {a} brought the "
                 "long extension lead."),
]

HAPPENINGS = [
    ("", "{a} brought {thing} to show. {b} wants one, and asked what it cost."),
    ("", "{a} brought {thing}, given by an aunt, and asked what it is for. "
         "Nobody was quite sure."),
    ("", "{a} and {b} worked on {project}. About half of it works."),
    ("", "{a} finished {project} at last, and showed it round."),
    ("", "{a} asked {question} Three answers, two of them right."),
    ("", "A newcomer asked {question} {a} answered it, then {b} answered it "
         "again, differently."),
    ("", "{a} and {b} played {game} until closing, one game each."),
    ("", "{a} spent the evening teaching {b} {game}; {b} won the last round."),
    ("", "{a} and {b} spent the evening on a program that would not stop; found "
         "it at a quarter past nine."),
    ("", "Two newcomers, both sent by a neighbour. {a} showed them round and "
         "lent them a book."),
    ("", "A long argument about which keyboard is best. Nobody changed their "
         "mind; everyone enjoyed it."),
    ("", "{a} typed in a listing from a magazine, all evening. It ran first "
         "time, and {a} did not believe it."),
    ("", "{a} brought a machine that will not start. {b} looked, said hmm, and "
         "took it home."),
    ("", "Swapping evening: {n} tables of programs, cables and manuals. {a} went "
         "home with more than they brought."),
    ("", "{a} showed a game of their own: a snake that grows each time it eats. "
         "A queue formed."),
    ("", "{a} helped {b} with a letter to the bank, and then with a second one."),
    ("", "A question from {a} about binary numbers turned into a lesson on the "
         "blackboard for everyone."),
    ("", "{a} and {b} raced to type the alphabet. {b} won, and asked for a "
         "rematch next week."),
    ("", "Committee met in the corner for twenty minutes. Decided: nothing yet, "
         "but soon."),
    ("", "{a} asked whether anyone wanted a box of old magazines. {n} people "
         "did, and had to share."),
    ("", "The raffle tickets went round. {a} sold {n} books of them before the "
         "kettle boiled."),
    ("", "Quiet evening of work. The only sound was keys, and {a} humming."),
    ("", "{a} is drawing the club's lamp logo on the screen, one character at a "
         "time. Nearly done."),
    ("tapes", "Tape library: {n} tapes out, {a} returned one that will not load, "
              "and said so, as the lid asks."),
    ("tapes", "{a} copied three programs onto tape for the library, with the "
              "machine's name on the label in capitals."),
    ("tapes", "Lars counted the tape library: every tape in its place. He says "
              "two are missing; nobody knows which."),
    ("printer", "The printer ran all evening: {a}'s club letters, then {b}'s "
                "listing, forty feet of it."),
    ("printer", "New ribbon in the printer. The newsletter proofs came out black "
                "instead of grey, and {a} cheered."),
    ("printer", "The printer jammed on the holes again. {a} fed the paper by "
                "hand for the last ten pages."),
    ("bbs", "{a} reports {n} calls to the bulletin board this week, and a "
            "message from a town two hours away."),
    ("bbs", "{a} showed three beginners how to call the board. One of them left "
            "a message on it before going home."),
    ("bbs", "Board news: a larger disk is promised. Maja asks everyone to delete "
            "their old messages meanwhile."),
    ("workshops", "Sign-up sheet for next month's workshop: {n} names, and {a} "
                  "wrote theirs twice to be sure."),
    ("teleprinter", "{a} typed a program on the old teleprinter, for the noise. "
                    "The class next door knocked on the wall."),
    ("teleprinter", "The teleprinter still stands in the corner. {a} measured it "
                    "again; still too heavy to carry."),
    ("basement", "The pipe knocked in the middle of the talk, on cue. {a} bowed."),
    ("basement", "Library staff came down to see the machines. {a} showed them "
                 "the snake game; they stayed an hour."),
]

TALKS = [
    ("", "care of cassette heads, by {a}", "Eleven stayed for questions."),
    ("", "how a computer adds, with matchboxes, by {a}", "The matchboxes "
         "were kept for the next time."),
    ("", "writing a letter to a bank manager about a loan, by {a}", "The room "
         "was full."),
    ("", "how a television makes a picture, by Erik", "He drew it on the "
         "blackboard in three colours of chalk."),
    ("", "counting in binary on your fingers, by {a}", "Up to 1023, with two "
         "hands; {b} got to 31 and stopped to laugh."),
    ("", "making a game of noughts and crosses that never loses, by {a}",
         "{b} tried to beat it for the rest of the evening."),
    ("", "a tour of the keyboard, key by key, by {a}", "Most of us learnt "
         "what three of the keys are for."),
    ("", "keeping accounts on a computer, by Sven", "The treasurer's own "
         "accounts were not shown, by request."),
    ("", "music from the speaker, by {a}", "A tune everyone knew, slightly "
         "out of tune. Encore."),
    ("", "what to buy first, and what not to, by {a}", "Lively; {n} opinions "
         "from the floor."),
    ("", "random numbers, and why they are not, by {a}", "Dice were thrown "
         "until the kettle boiled."),
    ("", "drawing with characters on the text screen, by {a}", "{n} people "
         "tried it after."),
    ("", "keeping your programs tidy, by {a}", "Well received, if not yet "
         "acted upon."),
    ("", "what is inside a floppy disk, by {a}", "A spare disk was opened, "
         "with care."),
    ("", "typing with all ten fingers, by {a}", "{n} people promised to "
         "practise."),
    ("", "colour on the screen, by {a}", "Some of the colours were louder "
         "than others."),
    ("", "sorting things, fast and slow, by {a}", "Cards were shuffled and "
         "sorted by hand; the slow way won once."),
    ("", "a short history of the club, by Astrid", "She read from the exercise "
         "book. Nobody spoke for a while after."),
    ("printer", "looking after a dot matrix printer, by {a}", "The ribbon "
                "trick was the most popular part."),
    ("bbs", "modems, and what the noises mean, by {a}", "{a} whistled a "
            "connection at 300 baud. Applause."),
    ("bbs", "how to leave a good message on the board, by Maja", "Short, "
            "polite, with a subject line."),
    ("workshops", "soldering for the nervous, by Hassan", "A good talk for the "
                  "workshop on Saturday."),
    ("basement", "a network between two machines, by {a}", "It worked on the "
                 "second try, which is good for a network."),
]

# Things that break and, some weeks later, get mended: (condition, broken, fixed).
REPAIRS = [
    ("", "the left-hand tape recorder; it eats tapes. A note is on it.",
         "the left-hand tape recorder. A new belt, from {a}'s drawer."),
    ("", "one table leg. The table is against the wall until it is mended.",
         "the table leg, with a bolt from the toolbox. Firm as new."),
    ("", "the kettle's switch. Tea was made by watching it.",
         "the kettle, by Erik, in four minutes, with a screwdriver from his pocket."),
    ("", "the spare monitor: a picture, but only half of one.",
         "the spare monitor. {a} found a dry joint and made it a clean one."),
    ("", "the long extension lead; {a} trod on the plug and it came apart.",
         "the extension lead, with a new plug. {a} paid for it, unasked."),
    ("", "the door handle, which came off in {a}'s hand.",
         "the door handle. The caretaker did it, and asked us to be gentle."),
    ("printer", "the printer's paper guide. Held with tape for now.",
                "the printer's paper guide, properly this time."),
    ("printer", "the printer: it prints every line twice.",
                "the printer. A switch inside had been knocked; {a} found it."),
    ("bbs", "the board's modem answers but will not talk. Maja is on to it.",
            "the board's modem. It was the telephone cable, as it always is."),
    ("basement", "the light over the door. Watch the step.",
                 "the light over the door. The caretaker, not us; thanks to him."),
]

TEA = [
    "Tea ran out at twenty to nine. {a} used the last of it and will buy more.",
    "Biscuits: two packets, both gone by eight.",
    "{a} brought a cake for no reason at all. Good reason.",
    "The milk had turned. Black tea for all, and no complaints out loud.",
    "Tea as usual. Cups washed by {a} and {b}.",
    "{a} found the good teapot at the back of the cupboard.",
]

CLOSINGS = [
    "All tools in the box, lights off, door locked.",
    "{a} and {b} were the last to go.",
    "Left a machine under a cover in the corner, by arrangement.",
    "The window would not shut; left a note for the caretaker.",
    "Locked up after the usual last question at the door.",
]

# Evenings the book remembers; keyed by (club year, month, day of month).
EVENTS = {
    (25, 9, 2): ["First Tuesday in Classroom 4 of the technical school. "
                 "Proper tables, a blackboard, and room for the teleprinter by "
                 "the window. Everyone came to see."],
    (27, 10, 4): ["The tape library opens with nineteen tapes, in a box "
                  "with the rules written inside the lid. Lars keeps it."],
    (28, 11, 7): ["The printer has come: nine pins, a tractor feed and a "
                  "noise like bees. Two raffles and a jumble sale paid for it."],
    (28, 12, 5): ["First printed newsletter: four pages, three spelling "
                  "mistakes, all of them in the headline."],
    (31, 1, 12): ["The bulletin board goes on the air tonight at 300 baud, "
                  "in Maja's spare bedroom, from midnight until six."],
    (33, 6, 5): ["The teleprinter leaves at last, eight years after it came "
                 "and long after anyone used it. Four of us, a trolley and the "
                 "caretaker's patience."],
    (34, 10, 2): ["On Saturday: the first soldering workshop. Hassan "
                  "has ten irons, ten mats and one first aid box."],
    (37, 11, 3): ["The second printer: twenty-four pins, \"near letter "
                  "quality\". The nine-pin one retires after nine years."],
    (37, 7, 26): ["Last Tuesday at the technical school. We took down the "
                 "notices and left the blackboard clean."],
    (38, 9, 6): ["First Tuesday in the library basement. Four sockets, no "
                 "windows, and a water pipe that knocks. Warm, and free."],
    (40, 2, 5): ["The bulletin board is off the air: a thunderstorm reached "
                 "the telephone line. Back when the new modem comes."],
    (40, 2, 19): ["Committee agrees to try an electronic newsletter. Tomas "
                  "has a reader program, and tested it on every machine here."],
}


class Evening:
    def __init__(self, year, date):
        self.year, self.date = year, date

    def allows(self, cond):
        m = self.date.month
        return {
            "": True,
            "winter": m in (11, 12, 1, 2, 3),
            "summer": m in (5, 6, 7),
            "school": self.year <= SCHOOL_UNTIL,
            "basement": self.year > SCHOOL_UNTIL,
            "tapes": self.year >= 27,
            "printer": self.year >= 28,
            "bbs": self.year >= 31 and not (
                (self.year, m) == BOARD_DOWN[:2] and self.date.day >= BOARD_DOWN[2]),
            "workshops": self.year >= 34,
            "teleprinter": self.year <= 33,
        }[cond]


def wrap(first, text, indent):
    """Fill text after the coded prefix first; later lines start with indent."""
    lines, cur, room = [], first, WIDTH - visible(first)
    words = text.split()
    line_words = []
    for w in words:
        need = len(w) + (1 if line_words else 0)
        if line_words and need > room:
            lines.append(cur + " ".join(line_words))
            cur, room, line_words = indent, WIDTH - visible(indent), [w]
            room -= len(w)
        else:
            line_words.append(w)
            room -= need
    lines.append(cur + " ".join(line_words))
    return lines


def visible(s):
    while "@X" in s:
        i = s.index("@X")
        s = s[:i] + s[i + 4:]
    return len(s)


DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]


def day(date):
    """'Tue  2 Sep': spelt out here, not by strftime, so the locale cannot change it."""
    return "%s %2d %s" % (DAYS[date.weekday()], date.day, MONTHS[date.month - 1][:3])


def clock(minutes):
    return "%02d:%02d" % divmod(minutes, 60)


def evenings(year):
    """The meeting Tuesdays of a club year: September to July, none in the week of
    Christmas; the current year stops at the end of February."""
    start = datetime.date(year + CALENDAR_OFFSET, 9, 1)
    end = datetime.date(year + CALENDAR_OFFSET + 1, 7, 31)
    if year == LAST_YEAR:
        end = datetime.date(year + CALENDAR_OFFSET + 1, 2, 28)
    d = start + datetime.timedelta(days=(1 - start.weekday()) % 7)
    while d <= end:
        if not (d.month == 12 and d.day >= 24):
            yield d
        d += datetime.timedelta(days=7)


class Book:
    def __init__(self):
        self.dice = Dice(0x4B4F5641)
        self.broken = []          # entries of REPAIRS waiting to be mended, oldest first
        self.workshops_held = 0
        self.events_told = 0

    def fill(self, template, present):
        d = self.dice
        a = d.pick(present)
        b = d.pick([n for n in present if n != a])
        return template.format(a=a, b=b, n=2 + d.below(9), thing=d.pick(THINGS),
                               project=d.pick(PROJECTS), question=d.pick(QUESTIONS),
                               game=d.pick(GAMES))

    def choose(self, pool, ev):
        return self.dice.pick([p for p in pool if ev.allows(p[0])])

    def entry(self, ev, active):
        """One evening: a header line, then notes; returns the lines and a tally."""
        d = self.dice
        present = []
        for _ in range(3 + d.below(4)):
            n = d.pick(active)
            if n not in present:
                present.append(n)
        if len(present) < 2:
            present.append(d.pick([n for n in active if n not in present]))
        key = present[0]
        # More members each year, and more of them in the dark months.
        crowd = 12 + (ev.year - FIRST_YEAR) + d.below(14) + 6 * ev.allows("winter")
        tally = {"crowd": crowd, "talk": 0, "broken": 0, "fixed": 0}
        date = day(ev.date)
        opened, closed = 19 * 60 + d.below(8), 21 * 60 + 18 + d.below(13)
        out = ["@X0B %s@X08 │@X07 key: %-8s@X08│@X07 in: %2d @X08│@X07 %s-%s"
               % (date, key, crowd, clock(opened), clock(closed))]

        def note(text, first="  ", indent="    "):
            out.extend(wrap(first, self.fill(text, present), indent))

        if d.chance(4) and (ev.year, ev.date.month, ev.date.day) not in EVENTS:
            out[0] = "@X0B %s@X08 │@X07 key: %-8s@X08│@X0C closed" % (date, key)
            note(d.pick(["No meeting: the room was needed for an exam. A note on the "
                         "door sent everyone home.",
                         "No meeting: the heating failed and the caretaker locked up.",
                         "No meeting: snow too deep on the roads; nobody came but {a}."
                         if ev.allows("winter") else
                         "No meeting: the building was closed for painting."]))
            tally["crowd"] = 0
            return out, tally
        note(self.choose(OPENERS, ev)[1])
        for text in EVENTS.get((ev.year, ev.date.month, ev.date.day), []):
            note(text, "  @X0F", "    @X0F")
            self.events_told += 1
        if d.chance(30):
            _, topic, after = self.choose(TALKS, ev)
            note(topic + ". " + after, "  @X0ETalk:@X07 ")
            tally["talk"] = 1
        for _ in range(1 + (d.below(100) < 50)):
            note(self.choose(HAPPENINGS, ev)[1])
        mendable = [r for r in self.broken if ev.allows(r[0])]
        if mendable and d.chance(30):
            self.broken.remove(mendable[0])
            note(mendable[0][2], "  @X0AFixed:@X07 ")
            tally["fixed"] = 1
        elif d.chance(12):
            whole = [r for r in REPAIRS if ev.allows(r[0]) and r not in self.broken]
            if whole:
                r = d.pick(whole)
                note(r[1], "  @X0CBroken:@X07 ")
                self.broken.append(r)
                tally["broken"] = 1
        if d.chance(25):
            note(d.pick(TEA))
        if d.chance(20):
            note(d.pick(CLOSINGS))
        return out, tally

    def workshop(self, ev, active):
        """From year 34 the book also records the Saturday workshops."""
        d = self.dice
        sat = ev.date + datetime.timedelta(days=4)
        first = not self.workshops_held
        self.workshops_held += 1
        topic = "soldering, part one" if first else d.pick([
            "soldering, part one", "soldering, part two", "a serial cable",
            "looking after disks", "drawing on the text screen",
            "repairing a keyboard", "typing faster"])
        leader = "Hassan" if topic.startswith("soldering") else d.pick(active)
        date = day(sat)
        out = ["@X0D %s@X08 │@X07 workshop: %s, led by %s" % (date, topic, leader)]
        out += wrap("  ", "%d came, %d went home with something that works. Tools "
                    "counted back into the box: all of them." % (
                        6 + d.below(5), 4 + d.below(3)), "    ")
        return out

    def year(self, year):
        active = [n for y, n in MEMBERS if y <= year]
        body, busiest = [], (0, "")
        totals = {"meetings": 0, "talk": 0, "broken": 0, "fixed": 0}
        for date in evenings(year):
            ev = Evening(year, date)
            lines, stats = self.entry(ev, active)
            body += lines + [""]
            if stats["crowd"]:
                totals["meetings"] += 1
            for k in ("talk", "broken", "fixed"):
                totals[k] += stats[k]
            if stats["crowd"] > busiest[0]:
                busiest = (stats["crowd"], "%d %s" % (date.day, MONTHS[date.month - 1]))
            if ev.allows("workshops") and date.day <= 7 and date.month in (10, 11, 2, 3):
                body += self.workshop(ev, active) + [""]
        place = ("Classroom 4, the technical school" if year <= SCHOOL_UNTIL
                 else "the basement of the town library")
        head = ["@X1F  CLUB YEAR %d" % year, ""]
        rows = [("Meetings held", str(totals["meetings"])),
                ("Talks given", str(totals["talk"])),
                ("Things broken", str(totals["broken"])),
                ("Things fixed", str(totals["fixed"])),
                ("Busiest evening", "%s, %d in" % (busiest[1], busiest[0])),
                ("Where", place)]
        head.append("  @X03┌" + "─" * 20 + "┬" + "─" * 40 + "┐")
        for k, v in rows:
            head.append("  @X03│@X0E %-18s @X03│@X07 %-38s @X03│" % (k, v))
        head.append("  @X03└" + "─" * 20 + "┴" + "─" * 40 + "┘")
        return head + [""] + body

    def lines(self):
        out = ["@X1F  THE ROOM BOOK: SIXTEEN YEARS OF TUESDAY EVENINGS",
               "@X08 typed in from the club's exercise books by the archive group",
               ""]
        out += wrap(" ", "Every evening the club meets, whoever holds the key writes "
                    "a few lines in the room book: who opened up, how many came, "
                    "what was talked about, what broke and what was mended. The "
                    "archive group has typed in every entry since the move to the "
                    "technical school, in club year %d, up to last month." % FIRST_YEAR,
                    " ")
        out.append("")
        # The hint must not hold a full "CLUB YEAR nn", or a search would stop on it.
        out += wrap(" ", "It is long. To jump to a year, press S and search for CLUB "
                    "YEAR and its number, such as 31; to follow one member, search "
                    "for their name, and press A for each next mention. The big "
                    "evenings are in white.", " ")
        out.append("")
        for year in range(FIRST_YEAR, LAST_YEAR + 1):
            out += self.year(year)
        out += ["@X08                              ─── end ───"]
        # An event whose date is not a meeting Tuesday would silently drop out.
        assert self.events_told == len(EVENTS), "an event falls on no meeting"
        return out


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.normpath(
        os.path.join(here, "..", "examples", "sample", "ROOMBOOK.TXT"))
    lines = Book().lines()
    # Long enough to need the viewer's page keys and search, short of its line limit.
    assert 5000 < len(lines) <= 10000, len(lines)
    data = bytearray()
    for line in lines:
        assert visible(line) <= WIDTH and len(line) <= 255, line
        data += line.encode("cp437") + b"\r\n"
    with open(out, "wb") as f:
        f.write(data)
    print("%s: %d lines" % (out, len(lines)))


if __name__ == "__main__":
    main(sys.argv)
