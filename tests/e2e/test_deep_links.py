"""kestrow:// links: a link the program is started with is its first page, and
a link opened while it runs (a second launch, or the desktop's own `gio open`
through the installed launcher entry) shows its page in the main window and
brings the window forward."""

from __future__ import annotations

from harness import EXECUTABLE, REPO, run_tool, wait_until
from program_output import program_stderr
from scripted_pages import ScriptedPages

LAUNCHER_ENTRY = REPO / "data" / "com.kestrow.desktop.desktop"


def serve(demo) -> ScriptedPages:
    pages = ScriptedPages(demo)
    pages.add("/", title="The app")
    pages.add("/tasks/7", title="Task 7")
    return pages


def test_a_launch_with_a_link_starts_on_the_page_it_names(launch, demo):
    pages = serve(demo)

    program = launch("kestrow://app/tasks/7?tab=notes#c2")

    ready = pages.wait_ready("/tasks/7")
    assert ready["href"] == demo.url + "/tasks/7?tab=notes#c2"
    program.wait_for_window(title="Task 7")
    assert pages.loads("/") == []
    assert program_stderr(program) == ""


def test_a_launch_with_links_that_name_no_page_starts_on_the_server(launch, demo):
    pages = serve(demo)

    program = launch("kestrow://other/tasks/7", "https://elsewhere.example/tasks/7")

    assert pages.wait_ready("/")["href"] == demo.url + "/"
    program.wait_for_window(title="The app")
    assert program_stderr(program) == ""


def test_a_link_opened_while_it_runs_shows_its_page_and_brings_the_window_forward(launch, display, demo):
    pages = serve(demo)
    program = launch()
    window = program.wait_for_window(title="The app")
    pages.wait_ready("/")
    display.close(window)
    wait_until(lambda: not program.is_viewable(window), 10, "the main window to be hidden")

    # Links of another host, or not the program's, change nothing; the one of
    # the program's own shows its page.
    second = launch("kestrow://other/tasks/1", "kestrow://app/tasks/7?from=link#top")
    assert second.wait_for_exit(timeout=15) == 0

    ready = pages.wait_ready("/tasks/7")
    assert ready["href"] == demo.url + "/tasks/7?from=link#top"
    wait_until(lambda: program.is_viewable(window), 10, "the main window to come back")
    wait_until(lambda: program.active_window() == window, 10, "the main window to have the focus",
               observe=program.active_window)
    assert program.windows() == [window]
    assert program_stderr(program) == ""


def test_the_desktop_opens_kestrow_links_with_the_installed_launcher_entry(launch, home, demo):
    pages = serve(demo)
    program = launch()
    program.wait_for_window(title="The app")
    pages.wait_ready("/")

    # The launcher entry as the program installs it, with its Exec line
    # pointing at this build, made the kestrow scheme's handler.
    applications = home.data_home / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    entry = LAUNCHER_ENTRY.read_text().replace("Exec=kestrow-desktop ", f"Exec={EXECUTABLE} ")
    assert f"Exec={EXECUTABLE} %u" in entry and "MimeType=x-scheme-handler/kestrow;" in entry
    (applications / LAUNCHER_ENTRY.name).write_text(entry)
    (home.config_home / "mimeapps.list").write_text(
        f"[Default Applications]\nx-scheme-handler/kestrow={LAUNCHER_ENTRY.name}\n")

    run_tool(["gio", "open", "kestrow://app/tasks/7"], program.env)

    assert pages.wait_ready("/tasks/7")["href"] == demo.url + "/tasks/7"
    assert program.running()
    assert program_stderr(program) == ""
