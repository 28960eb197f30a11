"""The .deb that `cmake --build build --target package` makes, made again into a temporary
folder with the build's CPack configuration: it holds the program, the sheet, the manual page,
a desktop entry and an icon under /usr and nothing else; its Depends names the Debian package
of every library the program links; its desktop entry is valid (desktop-file-validate, when
desktop-file-utils is installed) and names what the package holds; and its program, unpacked
anywhere, finds its own sheet from an empty folder. Installing it in a fresh Debian root is
scripts/check-package.sh's, by hand."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

BIN = os.environ.get("PATTERNBED_BIN", "")
BUILD = os.environ.get("PATTERNBED_BUILD_DIR", "")
SOURCE = os.environ.get("PATTERNBED_SOURCE_DIR", "")
AIMED = "/usr/share/games/noiz2sa/boss/[Guwange]_round_3_boss_fast_3way.xml"


def needed_libraries(program):
    """The sonames the program's dynamic section names."""
    out = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def package_of_library(soname):
    """The Debian package that holds the library the dynamic loader finds for `soname`."""
    out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout
    paths = re.findall(r"^\s*" + re.escape(soname) + r" \(libc6,x86-64[^)]*\) => (\S+)$", out, re.M)
    assert paths, f"ldconfig knows no {soname}"
    real = os.path.realpath(paths[0])
    for path in (paths[0], real, "/usr" + real if not real.startswith("/usr/") else real[4:]):
        found = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0]
    raise AssertionError(f"no package holds {real}")


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="package-")
        made = subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.dir],
                              capture_output=True, text=True, timeout=240)
        assert made.returncode == 0, made.stdout + made.stderr
        debs = [name for name in os.listdir(cls.dir) if name.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.dir, debs[0])
        cls.root = os.path.join(cls.dir, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_the_files_under_usr(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True, check=True).stdout
        files = {line.split()[-1][1:]: line.split()[0] for line in listing.splitlines() if not line.endswith("/")}
        for path in ("/usr/bin/patternbed", "/usr/share/patternbed/gliv.png", "/usr/share/man/man1/patternbed.1",
                     "/usr/share/applications/patternbed.desktop",
                     "/usr/share/icons/hicolor/scalable/apps/patternbed.svg", "/usr/share/doc/patternbed/README.md"):
            self.assertIn(path, files)
        self.assertEqual(files["/usr/bin/patternbed"], "-rwxr-xr-x")
        self.assertEqual([path for path in files if not path.startswith("/usr/")], [])
        with open(os.path.join(SOURCE, "assets", "gliv.png"), "rb") as shipped, \
                open(os.path.join(self.root, "usr/share/patternbed/gliv.png"), "rb") as packaged:
            self.assertEqual(packaged.read(), shipped.read())
        self.assertEqual((self.field("Package"), self.field("Architecture")), ("patternbed", "amd64"))
        self.assertTrue(os.path.basename(self.deb).startswith("patternbed_" + self.field("Version") + "_"))

    def test_depends_names_the_package_of_every_library_the_program_links(self):
        depends = {re.match(r"[a-z0-9.+-]+", alternative.strip()).group(0)
                   for entry in self.field("Depends").split(",") for alternative in entry.split("|")}
        libraries = needed_libraries(BIN)
        self.assertIn("libSDL2-2.0.so.0", libraries)
        for soname in libraries:
            with self.subTest(soname):
                self.assertIn(package_of_library(soname), depends)

    def test_the_desktop_entry_is_valid_and_names_what_the_package_holds(self):
        entry = os.path.join(self.root, "usr/share/applications/patternbed.desktop")
        with open(entry) as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line and not line.startswith("#"))
        self.assertEqual(keys["Type"], "Application")
        self.assertEqual(keys["Exec"].split()[0], "patternbed")
        # The spirals read the working directory's sheet: the entry starts them in its folder.
        self.assertEqual(keys["Path"], "/usr/share/patternbed")
        self.assertTrue(os.path.isfile(os.path.join(self.root, keys["Path"][1:], "gliv.png")))
        self.assertTrue(os.path.isfile(os.path.join(self.root, "usr/share/icons/hicolor/scalable/apps",
                                                    keys["Icon"] + ".svg")))
        if shutil.which("desktop-file-validate") is None:
            self.skipTest("desktop-file-validate is not installed (desktop-file-utils)")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_the_packaged_program_finds_its_sheet_from_an_empty_folder(self):
        empty = tempfile.mkdtemp(dir=self.dir)
        program = os.path.join(self.root, "usr/bin/patternbed")
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = subprocess.run([program, "--capture", "x.png", "--frames", "100", AIMED], cwd=empty, env=env,
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("the bullets are drawn with " + os.path.join(self.root, "usr/share/patternbed/gliv.png") + "\n",
                      result.stderr)


if __name__ == "__main__":
    unittest.main()
