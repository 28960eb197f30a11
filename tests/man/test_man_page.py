"""The manual page as the build makes it: every entry of the built program's --help (options, keys,
exit codes) is an entry of the page, so an option added to --help cannot be left out of it; --help
is laid out so that help2man reads each of its lines as meant; the page renders without a single
groff or man warning; and `cmake --install` puts the program, the page and the docs where `man`
and a shell look for them. Each check is also shown to fail on a page or a help text that is
wrong in the way it guards against."""

import os
import re
import subprocess
import tempfile
import unittest

BIN = os.environ.get("PATTERNBED_BIN", "")
PAGE = os.environ.get("PATTERNBED_MAN_PAGE", "")
BUILD = os.environ.get("PATTERNBED_BUILD_DIR", "")
SOURCE = os.environ.get("PATTERNBED_SOURCE_DIR", "")
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")

# The column --help's entry texts start at: the tag at column 2, then at least two spaces.
TEXT_COLUMN = 24

# Options the program has had since before the manual page; the parser must find at least
# these, so that a help text it misreads as empty cannot pass.
KNOWN_OPTIONS = {
    "--sheet", "--angle-step", "--speed", "--seed", "--rank", "--speed-scale", "--capture",
    "--frames", "--keys", "--record", "--player", "--hitbox", "--bullet-radius", "--analyze",
    "--budget", "--witness", "--json", "--report", "-h", "--help",
}


def Normalized(text):
    return " ".join(text.split())


def ParseHelp(text):
    """--help's entries as {heading: [[tag, text], ...]}; a line that is none of usage, prose,
    heading, entry or continuation raises ValueError naming it, as help2man would misread it."""
    sections = {}
    heading = None
    entry = None
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            entry = None
            continue
        if heading is None and (line.startswith("Usage: ") or line.startswith("  or:  ")):
            continue
        if not line.startswith(" "):
            entry = None
            if line.endswith(":"):
                heading = line[:-1]
                sections.setdefault(heading, [])
            continue
        match = re.fullmatch(r"  (\S(?:.*?\S)?)( {2,})(\S.*)", line)
        if heading is not None and match and 2 + len(match[1]) + len(match[2]) == TEXT_COLUMN \
                and not match[3].startswith("-"):
            entry = [match[1], match[3]]
            sections[heading].append(entry)
            continue
        if entry is not None and line.startswith(" " * TEXT_COLUMN) and line[TEXT_COLUMN] != " ":
            entry[1] += " " + line.strip()
            continue
        raise ValueError(f"--help line {number} is neither an entry (a tag at column 2, its text at column "
                         f"{TEXT_COLUMN + 1}) nor a continuation of one (text at column {TEXT_COLUMN + 1}): {line!r}")
    return sections


def Unroff(text):
    """The words of a line of the page, without its font changes and escapes."""
    text = re.sub(r"\\f[BIRP]|\\[,/&]", "", text)
    return text.replace("\\-", "-").replace("\\(co", "(C)").replace("\\e", "\\")


def ParsePage(page):
    """The page's tagged entries as {heading: [[tag, text], ...]}: a section's own under its name
    (OPTIONS), a subsection's under its title without the colon."""
    sections = {}
    heading = None
    entry = None
    lines = page.splitlines()
    index = 0
    while index < len(lines):
        line = lines[index]
        index += 1
        if line.startswith(".SH ") or line.startswith(".SS "):
            heading = line[4:].strip().strip('"').rstrip(":")
            sections.setdefault(heading, [])
            entry = None
        elif line == ".TP" and heading is not None and index < len(lines):
            entry = [Normalized(Unroff(lines[index])), ""]
            sections[heading].append(entry)
            index += 1
        elif line.startswith("."):
            entry = None
        elif entry is not None:
            entry[1] = Normalized(entry[1] + " " + Unroff(line))
    return sections


def OptionsOf(tag):
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", tag))


def Differences(help_text, page):
    """What the page misses of --help: option names, then whole entries; empty when it has all."""
    wanted = ParseHelp(help_text)
    found = ParsePage(page)
    problems = []
    help_options = set().union(*[OptionsOf(tag) for tag, _ in wanted.get("Options", [])])
    page_options = set().union(*[OptionsOf(tag) for tag, _ in found.get("OPTIONS", [])])
    for option in sorted(help_options - page_options):
        problems.append(f"option {option} is in --help but not an entry of the page's OPTIONS")
    for heading, entries in wanted.items():
        page_heading = "OPTIONS" if heading == "Options" else heading
        have = [[tag, text] for tag, text in found.get(page_heading, [])]
        for tag, text in entries:
            if [Normalized(tag), Normalized(text)] not in have:
                problems.append(f"entry {tag!r} ({Normalized(text)!r}) of --help's {heading!r} "
                                f"is not an entry under {page_heading!r} in the page")
    return problems


def RenderWarnings(page_path):
    """Everything groff (all warnings) and man (its default warnings) say about the page."""
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    groff = subprocess.run(["groff", "-ww", "-z", "-man", page_path], capture_output=True, text=True,
                           env=environment, timeout=60)
    man = subprocess.run(["man", "--warnings", "-l", page_path], capture_output=True, text=True,
                         env=environment, timeout=60)
    said = groff.stderr + man.stderr
    if groff.returncode != 0 or man.returncode != 0:
        said += f"groff exit {groff.returncode}, man exit {man.returncode}\n"
    return said.strip()


def Help():
    return subprocess.run([BIN, "--help"], capture_output=True, text=True, timeout=30, check=True).stdout


def Page():
    with open(PAGE, encoding="utf-8") as file:
        return file.read()


def WithoutEntry(page, tag_start):
    """The page with the .TP entry whose tag starts with tag_start removed."""
    lines = page.splitlines(keepends=True)
    for index, line in enumerate(lines):
        if line == ".TP\n" and Unroff(lines[index + 1]).startswith(tag_start):
            end = index + 2
            while end < len(lines) and not lines[end].startswith("."):
                end += 1
            return "".join(lines[:index] + lines[end:])
    raise AssertionError(f"no entry {tag_start!r} in the page")


@unittest.skipUnless(BIN and PAGE, "PATTERNBED_BIN and PATTERNBED_MAN_PAGE are set by CTest")
class ManPageTest(unittest.TestCase):
    def test_the_page_has_every_entry_of_help(self):
        help_text = Help()
        entries = ParseHelp(help_text)
        options = set().union(*[OptionsOf(tag) for tag, _ in entries["Options"]])
        self.assertLessEqual(KNOWN_OPTIONS, options, "the options read from --help")
        # Besides the options: the keys and the exit codes, each an entry of its own.
        self.assertGreaterEqual(len(entries), 3, f"--help's headings: {list(entries)}")
        self.assertEqual(Differences(help_text, Page()), [])

    def test_a_page_missing_an_entry_is_caught(self):
        help_text = Help()
        page = Page()
        keys_heading = next(heading for heading in ParseHelp(help_text) if heading.startswith("Keys"))
        cases = [
            ("--record", "option --record is in --help but not an entry"),
            ("-h, --help", "option --help is in --help but not an entry"),
            ("Page Down / Page Up", "entry 'Page Down / Page Up'"),
            ("255", "entry '255'"),
        ]
        for tag, expected in cases:
            with self.subTest(removed=tag):
                problems = Differences(help_text, WithoutEntry(page, tag))
                self.assertTrue(any(problem.startswith(expected) for problem in problems), problems)
        # An entry whose text drifted from --help's.
        drifted = page.replace("barrage: restart from its first frame", "barrage: restart", 1)
        self.assertNotEqual(drifted, page)
        self.assertTrue(any("entry 'R'" in problem for problem in Differences(help_text, drifted)))
        # The keys as prose instead of a subsection of entries.
        flattened = page.replace(f'.SS "{keys_heading}:"', ".PP", 1)
        self.assertNotEqual(flattened, page)
        self.assertTrue(any("'Esc'" in problem for problem in Differences(help_text, flattened)))

    def test_help_lines_that_help2man_would_misread_are_refused(self):
        good = ("Usage: patternbed [OPTION]...\n  or:  patternbed --analyze [OPTION]...\nProse.\n\nOptions:\n"
                "  --frames N            a still\n                        of frame N\n"
                "  -h, --help            this help\n\nKeys:\n  R                     restart\n")
        self.assertEqual(ParseHelp(good), {"Options": [["--frames N", "a still of frame N"], ["-h, --help", "this help"]],
                                           "Keys": [["R", "restart"]]})
        cases = [
            # Two keys on one continuation-like line: help2man made "R restart" a tag of its own.
            ("                R restart   Space pause/resume\n", "line 12"),
            # A text one column off.
            ("  Space                pause\n", "line 12"),
            # A tag and text one space apart: help2man would take it all as the tag.
            ("  Esc quit\n", "line 12"),
            # Text that starts with a dash cannot follow its tag on the line.
            ("  --speed               -1 reverses\n", "line 12"),
        ]
        for line, where in cases:
            with self.subTest(line=line):
                with self.assertRaisesRegex(ValueError, where):
                    ParseHelp(good + line)

    def test_the_page_renders_without_warnings(self):
        self.assertEqual(RenderWarnings(PAGE), "")
        # The same check on a page with an unknown macro and a stray escape says so.
        with tempfile.TemporaryDirectory() as folder:
            broken = os.path.join(folder, "broken.1")
            with open(broken, "w", encoding="utf-8") as file:
                file.write(Page().replace(".SH OPTIONS\n", ".SH OPTIONS\n.XB stray\nhalf \\q escape\n", 1))
            said = RenderWarnings(broken)
        self.assertIn("macro 'XB' not defined", said)
        self.assertIn("escape character ignored", said)

    def test_install_puts_the_program_the_page_and_the_docs_in_place(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], capture_output=True, check=True,
                           timeout=120)
            program = os.path.join(prefix, "bin", "patternbed")
            self.assertTrue(os.access(program, os.X_OK), program)
            installed_help = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
            self.assertEqual((installed_help.returncode, installed_help.stdout), (0, Help()))
            # man finds the page by name in the prefix's manual folder, and it is the page built.
            found = subprocess.run(["man", "--manpath", os.path.join(prefix, "share", "man"), "-w", "patternbed"],
                                   capture_output=True, text=True, timeout=30)
            self.assertEqual(found.stdout.strip(), os.path.join(prefix, "share", "man", "man1", "patternbed.1"),
                             found.stderr)
            with open(found.stdout.strip(), encoding="utf-8") as file:
                self.assertEqual(file.read(), Page())
            # The README and every file of docs/ that it links to, in their folders.
            doc = os.path.join(prefix, "share", "doc", "patternbed")
            self.assertTrue(os.path.isfile(os.path.join(doc, "README.md")))
            for name in sorted(os.listdir(os.path.join(SOURCE, "docs"))):
                if name.endswith(".md"):
                    self.assertTrue(os.path.isfile(os.path.join(doc, "docs", name)), name)


if __name__ == "__main__":
    unittest.main(verbosity=2)
