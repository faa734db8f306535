"""Downloads as the user finds them: in the Downloads folder, under the name
the server suggested, never in place of a file that was there, and among the
desktop's recent files once whole. A download that breaks off leaves nothing
and is not announced."""

from __future__ import annotations

import os
import threading
import urllib.parse
from pathlib import Path
from xml.etree import ElementTree

import pytest

from demo_server import DROP_CONNECTION, Response, tasks_report
from harness import REPO, wait_until
from program_output import program_stderr
from scripted_pages import ScriptedPages, click_link

CLICK_DOWNLOAD_REPORT = "return () => document.getElementById('download-report').click();"


def recent_files(home) -> list[Path]:
    """The files in the desktop's recent files (GtkRecentManager's store)."""
    try:
        store = ElementTree.parse(home.data_home / "recently-used.xbel").getroot()
    except (FileNotFoundError, ElementTree.ParseError):
        return []
    return [Path(urllib.parse.unquote(urllib.parse.urlsplit(bookmark.get("href")).path))
            for bookmark in store.iter("bookmark")]


def entries(folder: Path) -> set[str]:
    return set(os.listdir(folder)) if folder.is_dir() else set()


def hidden_entries(folder: Path) -> set[str]:
    return {name for name in entries(folder) if name.startswith(".")}


def wait_for_file(path: Path, timeout: float = 30.0) -> Path:
    wait_until(path.is_file, timeout, f"{path.name} in {path.parent}", observe=lambda: entries(path.parent))
    return path


def wait_for_recent_files(home, expected: set[Path]) -> None:
    wait_until(lambda: set(recent_files(home)) == expected, 15, f"recent files to be {expected}",
               observe=lambda: recent_files(home))


def start_on_the_demo(launch, demo) -> tuple[ScriptedPages, object]:
    """The program on the stand-in app, whose page has a Download report link."""
    pages = ScriptedPages(demo)
    pages.add_document("/", (REPO / "demo" / "index.html").read_text())
    program = launch()
    pages.wait_ready("/")
    return pages, program


def start_on_a_page(launch, demo) -> tuple[ScriptedPages, object]:
    pages = ScriptedPages(demo)
    pages.add("/")
    program = launch()
    pages.wait_ready("/")
    return pages, program


def attachment(filename_parameter: str, body: bytes) -> dict:
    """A route's answer that the engine turns into a download."""
    return {"headers": {"Content-Type": "application/octet-stream",
                        "Content-Disposition": f"attachment; {filename_parameter}"},
            "body": body}


def files_under(root: Path) -> set[Path]:
    return {Path(folder) / name for folder, _, names in os.walk(root) for name in names}


def of_the_user(home, paths: set[Path]) -> set[Path]:
    """The paths that are not the program's, the engine's or the desktop's own
    records (web data, caches, runtime files, the recent files store)."""
    own = (home.data_dir, home.cache_home, home.runtime_dir)
    return {path for path in paths if not any(path.is_relative_to(folder) for folder in own)
            and path != home.data_home / "recently-used.xbel"}


def test_downloads_land_in_the_downloads_folder_side_by_side_and_join_recent_files(launch, demo, home):
    folder = home.root / "Downloads"
    assert not folder.exists()
    pages, program = start_on_the_demo(launch, demo)

    pages.value("/", CLICK_DOWNLOAD_REPORT)
    first = wait_for_file(folder / "report.pdf")
    pages.value("/", CLICK_DOWNLOAD_REPORT)
    second = wait_for_file(folder / "report (1).pdf")

    # Each name appears only once its file is whole, and nothing is left beside them.
    assert first.read_bytes() == second.read_bytes() == tasks_report()
    assert entries(folder) == {"report.pdf", "report (1).pdf"}
    wait_for_recent_files(home, {first, second})
    # The page stays where it was, and no window opened.
    assert pages.value("/", "return location.pathname;") == "/"
    assert len(pages.loads("/")) == 1
    assert len(program.windows()) == 1
    assert program_stderr(program) == ""


def test_the_desktops_own_downloads_folder_is_used_and_files_already_in_it_stay(launch, demo, home):
    folder = home.root / "Téléchargements"
    folder.mkdir()
    (home.config_home / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Téléchargements"\n',
                                                     encoding="utf-8")
    theirs = {"report.pdf": b"the user's own report", "report (1).pdf": b"another file of theirs"}
    for name, data in theirs.items():
        (folder / name).write_bytes(data)
    before = {name: (folder / name).stat() for name in theirs}
    pages, program = start_on_the_demo(launch, demo)

    pages.value("/", CLICK_DOWNLOAD_REPORT)

    downloaded = wait_for_file(folder / "report (2).pdf")
    assert downloaded.read_bytes() == tasks_report()
    for name, data in theirs.items():
        after = (folder / name).stat()
        assert (folder / name).read_bytes() == data
        assert (after.st_ino, after.st_mtime_ns) == (before[name].st_ino, before[name].st_mtime_ns)
    assert entries(folder) == {"report.pdf", "report (1).pdf", "report (2).pdf"}
    assert not (home.root / "Downloads").exists()
    wait_for_recent_files(home, {downloaded})
    assert program_stderr(program) == ""


def test_a_download_cut_off_half_way_leaves_no_file_and_is_not_announced(launch, demo, home):
    folder = home.root / "Downloads"
    folder.mkdir()
    theirs = folder / "report.pdf"
    theirs.write_bytes(b"the user's own report")
    cut = threading.Event()

    def half_a_report(_request):
        def body():
            yield b"%PDF-1.4\n" + b"0" * 65536
            cut.wait(60)
            yield DROP_CONNECTION

        return Response(200, {"Content-Type": "application/pdf",
                              "Content-Disposition": 'attachment; filename="report.pdf"',
                              "Content-Length": str(1 << 20)}, body())

    demo.route("/export/cut-off.pdf", half_a_report)
    demo.route("/export/done.txt", **attachment('filename="done.txt"', b"done"))
    pages, program = start_on_a_page(launch, demo)

    pages.value("/", click_link(demo.url_for("/export/cut-off.pdf")))
    wait_until(lambda: hidden_entries(folder), 30, "the engine to start writing the download",
               observe=lambda: entries(folder))
    cut.set()
    wait_until(lambda: not hidden_entries(folder), 30, "the unfinished download to be gone",
               observe=lambda: entries(folder))
    # A download after it: once that one is announced, the cut one's end has
    # been dealt with.
    pages.value("/", click_link(demo.url_for("/export/done.txt")))
    done = wait_for_file(folder / "done.txt")
    wait_for_recent_files(home, {done})

    assert entries(folder) == {"report.pdf", "done.txt"}
    assert theirs.read_bytes() == b"the user's own report"
    assert recent_files(home) == [done]
    assert program_stderr(program) == ""


@pytest.mark.xfail(strict=True, reason=(
    "the engine takes a chunked response whose server closes the connection before the last "
    "chunk for a whole download: it reports the download finished, not failed, so the program "
    "is told it succeeded and puts the part that arrived in place"))
def test_a_download_whose_server_closes_before_the_last_chunk_leaves_no_file(launch, demo, home):
    folder = home.root / "Downloads"
    cut = threading.Event()

    def half_a_stream(_request):
        def body():
            half = b"0" * 65536
            yield b"%x\r\n%s\r\n" % (len(half), half)
            cut.wait(60)

        return Response(200, {"Content-Type": "application/pdf", "Transfer-Encoding": "chunked",
                              "Content-Disposition": 'attachment; filename="report.pdf"'}, body())

    demo.route("/export/cut-off.pdf", half_a_stream)
    demo.route("/export/done.txt", **attachment('filename="done.txt"', b"done"))
    pages, _ = start_on_a_page(launch, demo)

    pages.value("/", click_link(demo.url_for("/export/cut-off.pdf")))
    wait_until(lambda: hidden_entries(folder), 30, "the engine to start writing the download")
    cut.set()
    wait_until(lambda: not hidden_entries(folder), 30, "the unfinished download to be gone")
    pages.value("/", click_link(demo.url_for("/export/done.txt")))
    done = wait_for_file(folder / "done.txt")
    wait_until(lambda: done in recent_files(home), 15, "done.txt in recent files")

    assert entries(folder) == {"done.txt"}
    assert recent_files(home) == [done]


# Suggested names a server may send, and what they are saved as twice over:
# the second download of a name lands beside the first, never over it. None
# where the engine already rewrote the name before the program saw it; those
# are only checked to be plain files of the folder.
HOSTILE_NAMES = [
    ('filename="../../escape.txt"', None),
    ('filename="/etc/passwd"', None),
    ("filename*=UTF-8''a%00b.txt", None),
    ('filename=".."', ("download (1)", "download (2)")),
    ('filename=""', ("download (3)", "download (4)")),
    ("filename*=UTF-8''line%0Abreak%09.txt", ("line_break_.txt", "line_break_ (1).txt")),
    ("filename*=UTF-8''invoice%E2%80%AEfdp.exe", ("invoice_fdp.exe", "invoice_fdp (1).exe")),
    ('filename="' + "x" * 3996 + '.txt"', ("x" * 236 + ".txt", "x" * 236 + " (1).txt")),
]


def test_a_hostile_suggested_name_lands_as_one_plain_file_inside_the_folder(launch, demo, home, tmp_path):
    folder = home.root / "Downloads"
    folder.mkdir()
    (folder / "download").write_bytes(b"the user's own file")
    for number, (parameter, _) in enumerate(HOSTILE_NAMES):
        demo.route(f"/hostile/{number}/", **attachment(parameter, f"case {number}".encode()))
    passwd = Path("/etc/passwd").stat()
    pages, program = start_on_a_page(launch, demo)
    everything_before = files_under(tmp_path)

    saved: list[Path] = []
    for number, (parameter, expected) in enumerate(HOSTILE_NAMES):
        names = []
        for _ in range(2):
            before = entries(folder)
            pages.value("/", click_link(demo.url_for(f"/hostile/{number}/")))
            [name] = wait_until(lambda: entries(folder) - before - hidden_entries(folder), 30,
                                f"the download of case {number} ({parameter[:40]})",
                                observe=lambda: entries(folder) - before)
            path = folder / name
            assert path.is_file() and not path.is_symlink(), name
            assert not name.startswith(".") and "\u202e" not in name, name
            assert all(ord(c) >= 0x20 for c in name), name
            assert path.read_bytes() == f"case {number}".encode()
            names.append(name)
            saved.append(path)
        if expected is not None:
            assert tuple(names) == expected, parameter
        assert names[0] != names[1]

    wait_until(lambda: not hidden_entries(folder), 10, "nothing unfinished to be left")
    assert (folder / "download").read_bytes() == b"the user's own file"
    assert of_the_user(home, files_under(tmp_path) - everything_before) == set(saved)
    assert (Path("/etc/passwd").stat().st_mtime_ns, Path("/etc/passwd").stat().st_size) == (
        passwd.st_mtime_ns, passwd.st_size)
    assert program_stderr(program) == ""


@pytest.mark.xfail(strict=True, reason=(
    "the engine keeps only what follows the last slash of a suggested name, and drops a name "
    "holding a NUL for the address's last segment, before the program is asked: the program's "
    "own cleaning, which turns those characters into underscores, never sees them"))
def test_slashes_and_nul_in_a_suggested_name_become_underscores(launch, demo, home):
    folder = home.root / "Downloads"
    cases = [('filename="../../escape.txt"', "_.._escape.txt"),
             ('filename="/etc/passwd"', "_etc_passwd"),
             ("filename*=UTF-8''a%00b.txt", "a_b.txt")]
    for number, (parameter, _) in enumerate(cases):
        demo.route(f"/named/{number}/", **attachment(parameter, b"named"))
    pages, _ = start_on_a_page(launch, demo)

    names = []
    for number in range(len(cases)):
        before = entries(folder)
        pages.value("/", click_link(demo.url_for(f"/named/{number}/")))
        [name] = wait_until(lambda: entries(folder) - before - hidden_entries(folder), 30,
                            f"the download of case {number}")
        names.append(name)
    assert names == [expected for _, expected in cases]


def test_without_a_downloads_folder_nothing_is_downloaded(launch, demo, home, tmp_path):
    # A file of the user's where the folder would be: there is nowhere to put
    # a download, and the folder cannot be made.
    in_the_way = home.root / "Downloads"
    in_the_way.write_bytes(b"not a folder")
    stopped = threading.Event()

    def endless(_request):
        def body():
            try:
                while True:
                    yield b"0" * 65536
            finally:
                stopped.set()

        return Response(200, {"Content-Type": "application/octet-stream",
                              "Content-Disposition": 'attachment; filename="big.bin"'}, body())

    demo.route("/export/big.bin", endless)
    pages, program = start_on_a_page(launch, demo)
    everything_before = files_under(tmp_path)

    pages.value("/", click_link(demo.url_for("/export/big.bin")))

    # The engine stops reading once the program cancels the download.
    assert stopped.wait(30), "the download went on"
    assert in_the_way.read_bytes() == b"not a folder"
    assert of_the_user(home, files_under(tmp_path) - everything_before) == set()
    assert recent_files(home) == []
    assert program_stderr(program) == ""
