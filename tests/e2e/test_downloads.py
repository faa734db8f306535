"""Downloads as the user finds them: in the Downloads folder, under the name
the server suggested, never in place of a file that was there, and among the
desktop's recent files once whole. A download that breaks off leaves nothing
and is not announced, and a page gets one download without the user's click
per page load, no more.

Downloads the user asks for are started as the user does, with a click of the
pointer on a link (xdotool): a script's click is no click of the user's."""

from __future__ import annotations

import json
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

# Makes a link of the page large and puts it over everything at the window's
# top left, where `click_at_the_top_left` clicks.
SHOW_LINK_LARGE = ("link.style = 'position: fixed; left: 0; top: 0; width: 300px; height: 200px; display: block;"
                   " background: #ccc; z-index: 9';")
REFUSED = ("kestrow: refused a download the page started without a click, as it already had one in this "
           "page load: ")


def put_link(href: str) -> str:
    """Script source: one large link to `href` over the page, in place of any
    earlier one."""
    return ("document.getElementById('the-link')?.remove();"
            "const link = document.createElement('a'); link.id = 'the-link'; link.textContent = 'download';"
            f"link.href = {json.dumps(href)}; {SHOW_LINK_LARGE} document.body.append(link); return 1;")


def click_at_the_top_left(display, window: int) -> None:
    display.click(window, 100, 80)


def download_by_click(pages, display, window: int, href: str) -> None:
    """The user clicks a link of the page to `href`."""
    pages.value("/", put_link(href))
    click_at_the_top_left(display, window)


def move_to(href: str) -> str:
    """Script source: the frame moves itself to `href`, once the script's
    result is delivered."""
    return f"return () => {{ location.href = {json.dumps(href)}; }};"


def refusals(program) -> list[str]:
    return [line[len(REFUSED):] for line in program.stderr_text().splitlines() if line.startswith(REFUSED)]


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


def start_on_the_demo(launch, demo) -> tuple[ScriptedPages, object, int]:
    """The program on the stand-in app, whose page has a Download report
    link, shown large where the user clicks."""
    pages = ScriptedPages(demo)
    pages.add_document("/", (REPO / "demo" / "index.html").read_text())
    program = launch()
    window = program.wait_for_window()
    pages.wait_ready("/")
    pages.value("/", f"const link = document.getElementById('download-report'); {SHOW_LINK_LARGE} return 1;")
    return pages, program, window


def start_on_a_page(launch, demo, body: str = "") -> tuple[ScriptedPages, object, int]:
    pages = ScriptedPages(demo)
    pages.add("/", body=body)
    program = launch()
    window = program.wait_for_window()
    pages.wait_ready("/")
    return pages, program, window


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


def test_downloads_land_in_the_downloads_folder_side_by_side_and_join_recent_files(launch, display, demo, home):
    folder = home.root / "Downloads"
    assert not folder.exists()
    pages, program, window = start_on_the_demo(launch, demo)

    click_at_the_top_left(display, window)
    first = wait_for_file(folder / "report.pdf")
    click_at_the_top_left(display, window)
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


def test_the_desktops_own_downloads_folder_is_used_and_files_already_in_it_stay(launch, display, demo, home):
    folder = home.root / "Téléchargements"
    folder.mkdir()
    (home.config_home / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Téléchargements"\n',
                                                     encoding="utf-8")
    theirs = {"report.pdf": b"the user's own report", "report (1).pdf": b"another file of theirs"}
    for name, data in theirs.items():
        (folder / name).write_bytes(data)
    before = {name: (folder / name).stat() for name in theirs}
    pages, program, window = start_on_the_demo(launch, demo)

    click_at_the_top_left(display, window)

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


# A server that goes away half-way: the connection reset, or closed as if the
# response had ended, short of the length its Content-Length announced (the
# engine takes that one for a whole download).
@pytest.mark.parametrize("end", ["reset", "closed"])
def test_a_download_cut_off_half_way_leaves_no_file_and_is_not_announced(launch, display, demo, home, end):
    folder = home.root / "Downloads"
    folder.mkdir()
    theirs = folder / "report.pdf"
    theirs.write_bytes(b"the user's own report")
    cut = threading.Event()

    def half_a_report(_request):
        def body():
            yield b"%PDF-1.4\n" + b"0" * 61440
            cut.wait(60)
            if end == "reset":
                yield DROP_CONNECTION

        return Response(200, {"Content-Type": "application/pdf",
                              "Content-Disposition": 'attachment; filename="report.pdf"',
                              "Content-Length": str(400 * 1024)}, body())

    demo.route("/export/cut-off.pdf", half_a_report)
    demo.route("/export/done.txt", **attachment('filename="done.txt"', b"done"))
    pages, program, window = start_on_a_page(launch, demo)

    download_by_click(pages, display, window, demo.url_for("/export/cut-off.pdf"))
    wait_until(lambda: hidden_entries(folder), 30, "the engine to start writing the download",
               observe=lambda: entries(folder))
    cut.set()
    wait_until(lambda: not hidden_entries(folder), 30, "the unfinished download to be gone",
               observe=lambda: entries(folder))
    # A download after it: once that one is announced, the cut one's end has
    # been dealt with.
    download_by_click(pages, display, window, demo.url_for("/export/done.txt"))
    done = wait_for_file(folder / "done.txt")
    wait_for_recent_files(home, {done})

    assert entries(folder) == {"report.pdf", "done.txt"}
    assert theirs.read_bytes() == b"the user's own report"
    assert recent_files(home) == [done]
    assert program_stderr(program) == ""


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "the engine takes a chunked HTTP/1.1 response whose server closes the connection before the "
    "last chunk (a transfer curl reports cut short) for a whole download: it reports the download "
    "finished, not failed, and without a Content-Length nothing tells the program that the part "
    "that arrived is not all of it"))
def test_a_download_whose_server_closes_before_the_last_chunk_leaves_no_file(launch, display, demo, home):
    folder = home.root / "Downloads"
    cut = threading.Event()

    def half_a_stream(_request):
        def body():
            half = b"0" * 65536
            yield b"%x\r\n%s\r\n" % (len(half), half)
            cut.wait(60)

        # Chunked transfer coding is HTTP/1.1's: an HTTP/1.0 answer would
        # end its body at the connection's end, whatever its framing says.
        return Response(200, {"Content-Type": "application/pdf", "Transfer-Encoding": "chunked",
                              "Content-Disposition": 'attachment; filename="report.pdf"'}, body(),
                        protocol="HTTP/1.1")

    demo.route("/export/cut-off.pdf", half_a_stream)
    demo.route("/export/done.txt", **attachment('filename="done.txt"', b"done"))
    pages, _, window = start_on_a_page(launch, demo)

    download_by_click(pages, display, window, demo.url_for("/export/cut-off.pdf"))
    wait_until(lambda: hidden_entries(folder), 30, "the engine to start writing the download")
    cut.set()
    wait_until(lambda: not hidden_entries(folder), 30, "the unfinished download to be gone")
    download_by_click(pages, display, window, demo.url_for("/export/done.txt"))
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


def test_a_hostile_suggested_name_lands_as_one_plain_file_inside_the_folder(launch, display, demo, home, tmp_path):
    folder = home.root / "Downloads"
    folder.mkdir()
    (folder / "download").write_bytes(b"the user's own file")
    for number, (parameter, _) in enumerate(HOSTILE_NAMES):
        demo.route(f"/hostile/{number}/", **attachment(parameter, f"case {number}".encode()))
    passwd = Path("/etc/passwd").stat()
    pages, program, window = start_on_a_page(launch, demo)
    everything_before = files_under(tmp_path)

    saved: list[Path] = []
    for number, (parameter, expected) in enumerate(HOSTILE_NAMES):
        names = []
        pages.value("/", put_link(demo.url_for(f"/hostile/{number}/")))
        for _ in range(2):
            before = entries(folder)
            click_at_the_top_left(display, window)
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


@pytest.mark.xfail(strict=True, raises=AssertionError, reason=(
    "the engine keeps only what follows the last slash of a suggested name, and drops a name "
    "holding a NUL for the address's last segment, before the program is asked: the program's "
    "own cleaning, which turns those characters into underscores, never sees them"))
def test_slashes_and_nul_in_a_suggested_name_become_underscores(launch, display, demo, home):
    folder = home.root / "Downloads"
    cases = [('filename="../../escape.txt"', "_.._escape.txt"),
             ('filename="/etc/passwd"', "_etc_passwd"),
             ("filename*=UTF-8''a%00b.txt", "a_b.txt")]
    for number, (parameter, _) in enumerate(cases):
        demo.route(f"/named/{number}/", **attachment(parameter, b"named"))
    pages, _, window = start_on_a_page(launch, demo)

    names = []
    for number in range(len(cases)):
        before = entries(folder)
        download_by_click(pages, display, window, demo.url_for(f"/named/{number}/"))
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
    pages, program, _ = start_on_a_page(launch, demo)
    everything_before = files_under(tmp_path)

    pages.value("/", click_link(demo.url_for("/export/big.bin")))

    # The engine stops reading once the program cancels the download.
    assert stopped.wait(30), "the download went on"
    assert in_the_way.read_bytes() == b"not a folder"
    assert of_the_user(home, files_under(tmp_path) - everything_before) == set()
    assert recent_files(home) == []
    assert program_stderr(program) == ""


def test_a_page_gets_one_download_without_a_click_per_load_and_a_frame_of_another_site_no_more(
        launch, display, demo, demo_servers, home):
    folder = home.root / "Downloads"
    other = demo_servers()
    for name in ("first", "second", "third", "after-reload", "after-reload-too"):
        other.route(f"/export/{name}.txt", **attachment(f'filename="{name}.txt"', name.encode()))
    demo.route("/export/clicked.txt", **attachment('filename="clicked.txt"', b"clicked"))
    frames = ScriptedPages(other)
    frames.add("/frame")
    pages, program, window = start_on_a_page(
        launch, demo, body=f'<iframe src="{other.url}/frame" style="position: fixed; right: 0; bottom: 0"'
                           ' width="300" height="150"></iframe>')
    frames.wait_ready("/frame")

    # A frame of another site starts downloads by script, as an advert may:
    # the page load's one download without a click goes through...
    frames.value("/frame", move_to(other.url_for("/export/first.txt")))
    wait_for_file(folder / "first.txt")
    # ...and the next are refused, whatever starts them, with a line each.
    frames.value("/frame", move_to(other.url_for("/export/second.txt")))
    wait_until(lambda: len(refusals(program)) == 1, 30, "the second download to be refused",
               observe=lambda: program.stderr_text())
    frames.value("/frame", "const inner = document.createElement('iframe');"
                           f"inner.src = {json.dumps(other.url_for('/export/third.txt'))};"
                           "document.body.append(inner); return 1;")
    wait_until(lambda: len(refusals(program)) == 2, 30, "the third download to be refused",
               observe=lambda: program.stderr_text())
    assert refusals(program) == [other.url_for("/export/second.txt"), other.url_for("/export/third.txt")]

    # The user's own click is never refused.
    download_by_click(pages, display, window, demo.url_for("/export/clicked.txt"))
    wait_for_file(folder / "clicked.txt")

    # A new load of the page brings one more.
    pages.value("/", "return () => location.reload();")
    pages.wait_ready("/", count=2)
    frames.wait_ready("/frame", count=2)
    frames.value("/frame", move_to(other.url_for("/export/after-reload.txt")))
    wait_for_file(folder / "after-reload.txt")
    frames.value("/frame", move_to(other.url_for("/export/after-reload-too.txt")))
    wait_until(lambda: len(refusals(program)) == 3, 30, "the download after it to be refused",
               observe=lambda: program.stderr_text())

    wait_until(lambda: not hidden_entries(folder), 10, "nothing unfinished to be left")
    assert entries(folder) == {"first.txt", "clicked.txt", "after-reload.txt"}
    wait_for_recent_files(home, {folder / name for name in ("first.txt", "clicked.txt", "after-reload.txt")})
    # The page stayed where it was.
    assert pages.value("/", "return location.pathname;") == "/"


def test_a_frame_that_withholds_its_address_cannot_reload_the_page_for_more_downloads(
        launch, demo, demo_servers, home):
    folder = home.root / "Downloads"
    other = demo_servers()
    for name in ("first", "second"):
        other.route(f"/export/{name}.txt", **attachment(f'filename="{name}.txt"', name.encode()))
    frames = ScriptedPages(other)
    other.route("/frame", body=frames.document("/frame").replace(
        "<head>", "<head><meta name='referrer' content='no-referrer'>", 1))
    pages, program, _ = start_on_a_page(launch, demo, body=f'<iframe src="{other.url}/frame"></iframe>')
    frames.wait_ready("/frame")

    frames.value("/frame", move_to(other.url_for("/export/first.txt")))
    wait_for_file(folder / "first.txt")
    # The frame, whose referrer policy withholds its address, moves the page
    # to the page's own address: were the page reloaded, its next load would
    # bring another download. (This engine still names the frame's origin
    # on that move; without it, the program counts the frame as another
    # site's all the same while a page of the application is shown.)
    frames.value("/frame", f"return () => {{ top.location = {json.dumps(demo.url + '/')}; }};")
    wait_until(lambda: "kestrow: not letting another site's frame move the page\n" in program.stderr_text(), 30,
               "the frame's move to be refused", observe=lambda: program.stderr_text())
    frames.value("/frame", move_to(other.url_for("/export/second.txt")))
    wait_until(lambda: len(refusals(program)) == 1, 30, "the second download to be refused",
               observe=lambda: program.stderr_text())

    assert len(pages.loads("/")) == 1
    assert len(frames.loads("/frame")) == 1
    wait_until(lambda: not hidden_entries(folder), 10, "nothing unfinished to be left")
    assert entries(folder) == {"first.txt"}


def test_what_a_killed_run_left_unfinished_is_removed_at_start_and_nothing_else(launch, display, demo, home):
    folder = home.root / "Downloads"
    folder.mkdir()
    # Files named as the program names its partial files, which it never made.
    lookalikes = [".report.pdf.0a1b2c3d.part", ".report.pdf.0a1b2c3d.part.wkdownload", ".x.ffffffff.part.wkdownload",
                  ".notes.20240101.part", "report.pdf", ".hidden.part", "notes.0a1b2c3d.part", ".notes.txt"]
    for name in lookalikes:
        (folder / name).write_bytes(b"bytes")
    (folder / ".photos.12345678.part").mkdir()
    (folder / ".photos.12345678.part" / "one.jpg").write_bytes(b"jpeg")
    theirs = entries(folder)
    never = threading.Event()

    def endless_report(_request):
        def body():
            yield b"%PDF-1.4\n" + b"0" * 61440
            never.wait(60)

        return Response(200, {"Content-Type": "application/pdf",
                              "Content-Disposition": 'attachment; filename="big.pdf"',
                              "Content-Length": str(400 * 1024)}, body())

    demo.route("/export/big.pdf", endless_report)
    pages, program, window = start_on_a_page(launch, demo)
    download_by_click(pages, display, window, demo.url_for("/export/big.pdf"))
    wait_until(lambda: entries(folder) - theirs, 30, "the engine to start writing the download",
               observe=lambda: entries(folder))
    program.kill()
    never.set()
    left = entries(folder) - theirs
    assert left and all(name.startswith(".big.pdf.") for name in left), left

    launch()
    # The page shows once start-up is over.
    pages.wait_ready("/", count=2)

    assert entries(folder) == theirs
    assert all((folder / name).read_bytes() == b"bytes" for name in lookalikes)
    assert (folder / ".photos.12345678.part" / "one.jpg").read_bytes() == b"jpeg"
