#!/usr/bin/env python3
"""varnhold-cli.exe under Wine, end to end: the game's folder written to the registry's 32-bit
view with `wine reg add`, then `where`, `list --json`, `install --all`, `export` (copying, as a
zip archive and as redirect files) and `unpack` on a small game folder with a name beyond the
ANSI code page, and an install beside a second program that holds the file it would replace, as
the running game does.

Usage: cli_windows_test.py PATH/TO/varnhold-cli.exe PATH/TO/varnhold_hold_file.exe
       (WINEPREFIX names the prefix to use)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

CLI = None
HOLD_FILE = None
KEY = r"HKLM\Software\Unreal Technology\Installed Apps\UnrealTournament"
GREEK = "\u039a\u03c1\u03ae\u03c4\u03b7.unr"  # Κρήτη.unr


def wine(*args, stdin=subprocess.DEVNULL, check=True):
    result = subprocess.run(["wine", *args], stdin=stdin, capture_output=True, timeout=300)
    if check and result.returncode != 0:
        raise AssertionError(f"wine {args} failed ({result.returncode}): {result.stderr!r}")
    return result


def windows_path(path):
    # A new prefix maps drive Z: to the root folder. Spelled here rather than asked of winepath,
    # which now and then fails while other Wine programs start beside it.
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def read(path):
    with open(path, "rb") as data:
        return data.read()


class CliUnderWine(unittest.TestCase):
    # Wine is slow to start a program: the registry is written once for all the cases, and each
    # case gets a fresh game folder at the same place. Its stored files are stand-in bytes, no
    # packages: install and export run with --damaged, which copies such files as they are.
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="varnhold-cli-windows-")
        cls.game = os.path.join(cls.root, "Games", "UT")
        os.makedirs(cls.game)
        cls.folder = windows_path(cls.game)
        cls.write_registry()

    @classmethod
    def write_registry(cls):
        wine("reg", "add", KEY, "/v", "Folder", "/t", "REG_SZ", "/d", cls.folder, "/reg:32", "/f")

    @classmethod
    def tearDownClass(cls):
        wine("reg", "delete", KEY, "/f", "/reg:32", check=False)
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        for entry in os.listdir(self.root):
            shutil.rmtree(os.path.join(self.root, entry))
        cache = os.path.join(self.game, "Cache")
        index = "[Cache]\r\nA1=DM-Deck.unr\r\nB2=Skins.utx\r\nC3=Readme.txt\r\nD4=" + GREEK + \
                "\r\nE5=Gone.u\r\n"
        write(os.path.join(cache, "cache.ini"), index.encode("utf-8"))
        write(os.path.join(cache, "A1.uxx"), b"deck")
        write(os.path.join(cache, "b2.UXX"), b"skins")
        write(os.path.join(cache, "C3.uxx"), b"readme")
        write(os.path.join(cache, "D4.uxx"), b"greek")
        for folder in ("Maps", "Textures", "System"):
            os.makedirs(os.path.join(self.game, folder))

    def test_where_prints_the_registrys_folder(self):
        result = wine(CLI, "where")
        self.assertEqual(result.stdout.decode("utf-8").rstrip("\r\n"), self.folder + "\\")

    def test_list_json_lists_present_files_with_windows_paths(self):
        listing = json.loads(wine(CLI, "list", "--json").stdout.decode("utf-8"))
        self.assertEqual(listing["game"], "Unreal Tournament")
        self.assertEqual(listing["gameFolder"], self.folder + "\\")
        names = [(e["name"], e["folder"]) for e in listing["entries"]]
        self.assertEqual(names, [("DM-Deck.unr", "Maps\\"), ("Skins.utx", "Textures\\"),
                                 ("Readme.txt", ""), (GREEK, "Maps\\")])
        self.assertEqual(listing["entries"][0]["stored"],
                         self.folder + "\\Cache\\A1.uxx")

    def test_install_all_copies_into_the_content_folders_and_replaces_nothing(self):
        write(os.path.join(self.game, "Textures", "skins.UTX"), b"kept")
        result = wine(CLI, "install", "--damaged", "--all")
        self.assertEqual(read(os.path.join(self.game, "Maps", "DM-Deck.unr")), b"deck")
        self.assertEqual(read(os.path.join(self.game, "Maps", GREEK)), b"greek")
        # No terminal to ask on: the existing file (in another case) stays as it was.
        self.assertEqual(read(os.path.join(self.game, "Textures", "skins.UTX")), b"kept")
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "Textures"))), ["skins.UTX"])
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "Maps"))),
                         sorted(["DM-Deck.unr", GREEK]))
        self.assertIn(b"skipped Readme.txt: no content folder takes it", result.stdout)
        self.assertIn(b"kept Skins.utx", result.stdout)
        # The cache is read-only to us.
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "Cache"))),
                         ["A1.uxx", "C3.uxx", "D4.uxx", "b2.UXX", "cache.ini"])

    def test_install_overwrite_always_replaces(self):
        write(os.path.join(self.game, "Textures", "Skins.utx"), b"old")
        wine(CLI, "install", "--damaged", "--overwrite", "always", "Skins.utx")
        self.assertEqual(read(os.path.join(self.game, "Textures", "Skins.utx")), b"skins")

    def test_a_file_the_game_holds_is_left_and_the_failure_says_why(self):
        held = os.path.join(self.game, "Textures", "Skins.utx")
        write(held, b"old")
        holder = subprocess.Popen(["wine", HOLD_FILE, "reading", windows_path(held)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            result = wine(CLI, "install", "--damaged", "--overwrite", "always", "Skins.utx",
                          check=False)
        finally:
            holder.stdin.close()
            holder.wait(timeout=300)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"failed Skins.utx: the file is in use by another program "
                      b"(is the game running?)", result.stdout)
        self.assertEqual(read(held), b"old")
        self.assertEqual(os.listdir(os.path.join(self.game, "Textures")), ["Skins.utx"])

    def test_export_creates_the_content_folders(self):
        target = os.path.join(self.root, "Export \u0418\u0433\u0440\u0430")  # "Игра"
        os.makedirs(target)
        wine(CLI, "export", "--damaged", windows_path(target), "--all")
        self.assertEqual(read(os.path.join(target, "maps", "DM-Deck.unr")), b"deck")
        self.assertEqual(read(os.path.join(target, "textures", "Skins.utx")), b"skins")
        self.assertEqual(sorted(os.listdir(target)), ["maps", "textures"])

    def test_export_as_zip_holds_the_content_folders_and_keeps_an_archive_unasked(self):
        folder = os.path.join(self.root, "Share")
        os.makedirs(folder)
        archive = os.path.join(folder, "\u0418\u0433\u0440\u0430.zip")  # "Игра"
        result = wine(CLI, "export", "--damaged", windows_path(archive), "--as", "zip", "--all")
        self.assertIn(b"wrote ", result.stdout)
        with zipfile.ZipFile(archive) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(sorted(z.namelist()),
                             sorted(["maps/DM-Deck.unr", "textures/Skins.utx", "maps/" + GREEK]))
            self.assertEqual(z.read("maps/" + GREEK), b"greek")
        before = read(archive)
        result = wine(CLI, "export", "--damaged", windows_path(archive), "--as", "zip", "--all")
        self.assertIn(b"kept ", result.stdout)
        self.assertEqual(read(archive), before)
        self.assertEqual(os.listdir(folder), [os.path.basename(archive)])

    def test_redirect_files_unpack_to_the_cached_file(self):
        deck = bytes(range(256)) * 400 + b"deck" * 5000
        write(os.path.join(self.game, "Cache", "A1.uxx"), deck)
        for extension in ("uz2", "uz"):
            out = os.path.join(self.root, "redirect-" + extension)
            back = os.path.join(self.root, "back-" + extension)
            wine(CLI, "export", "--damaged", windows_path(out), "--as", extension, "DM-Deck.unr")
            packed = os.path.join(out, "DM-Deck.unr." + extension)
            result = wine(CLI, "unpack", windows_path(packed), "--to", windows_path(back))
            self.assertIn(b"unpacked ", result.stdout)
            self.assertEqual(read(os.path.join(back, "DM-Deck.unr")), deck)
            self.assertEqual(os.listdir(out), ["DM-Deck.unr." + extension])
            # A damaged file fails and leaves nothing behind.
            write(packed, read(packed)[:-3])
            shutil.rmtree(back)
            result = wine(CLI, "unpack", windows_path(packed), "--to", windows_path(back),
                          check=False)
            self.assertEqual(result.returncode, 1)
            self.assertIn(b"failed ", result.stdout)
            self.assertEqual(os.listdir(back), [])

    def test_a_packed_or_unpacked_file_replaces_one_in_another_case_under_its_name(self):
        out = os.path.join(self.root, "redirect")
        back = os.path.join(self.root, "back")
        write(os.path.join(out, "dm-DECK.UNR.UZ2"), b"old")
        write(os.path.join(back, "dm-DECK.UNR"), b"old")
        result = wine(CLI, "export", "--damaged", windows_path(out), "--as", "uz2", "--overwrite",
                      "always", "DM-Deck.unr")
        self.assertIn(b"packed DM-Deck.unr -> " +
                      windows_path(os.path.join(out, "dm-DECK.UNR.UZ2")).encode(), result.stdout)
        self.assertEqual(os.listdir(out), ["dm-DECK.UNR.UZ2"])
        packed = windows_path(os.path.join(out, "dm-DECK.UNR.UZ2"))
        wine(CLI, "unpack", packed, "--to", windows_path(back), "--overwrite", "always")
        self.assertEqual(os.listdir(back), ["dm-DECK.UNR"])
        self.assertEqual(read(os.path.join(back, "dm-DECK.UNR")), b"deck")

    def test_game_option_takes_a_name_beyond_the_code_page(self):
        other = os.path.join(self.root, "\u0418\u0433\u0440\u0430")  # "Игра"
        shutil.copytree(self.game, other)
        listing = json.loads(wine(CLI, "list", "--json", "--game", windows_path(other))
                             .stdout.decode("utf-8"))
        self.assertEqual(listing["gameFolder"], windows_path(other) + "\\")
        self.assertEqual(len(listing["entries"]), 4)

    def test_a_number_in_the_registry_is_a_clear_error(self):
        wine("reg", "add", KEY, "/v", "Folder", "/t", "REG_DWORD", "/d", "7", "/reg:32", "/f")
        try:
            result = wine(CLI, "where", check=False)
        finally:
            self.write_registry()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"Invalid data type for 'Folder'", result.stderr)


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    HOLD_FILE = sys.argv.pop(1)
    unittest.main(verbosity=2)
